// The log files: recovery at start, the crash-safe rewrite, tours.
#pragma once

#include "platform/files.h"

// The log being rebuilt: the file being written and the fields of the QSO line being read back.
struct LogStoreState {
    TextFile out;                  // the new LogFile while recovery or a rewrite writes it (a temporary file
                                   // until it is complete and synced, then renamed over the LogFile)
    char logName[FileNameMax + 1];     // LogBaseName + ".all"
    char backupName[FileNameMax + 1];  // LogBaseName + ".bak"
    char deletedName[FileNameMax + 1]; // LogBaseName + ".del": every QSO deleted, appended"
    char date[12];   // date of the last dated line read back, 11 characters ("" before the first)
    int band;        // band of the line read back
    int mode;        // ModeCode of the line read back (CW or SB in the current operation)
    char time[6];    // time text of the line read back ("13:14")
    char call[13];   // call of the line read back, padded to 12
    char rcvd[6];    // received exchange of the line read back, padded to 5
    int replayed;    // QSO lines replayed by the recovery
    bool readOnly;   // a replay for the exports: the QSOs are read back, no new log is written
    bool rewriting;  // a rewrite runs: a failure of the new log gives it up instead of stopping
    int rewriteError;  // why the last rewrite could not be written (0 when it was): the log on disk
                       // stayed as it was and memory was read back from it
};
extern LogStoreState LogStore;

// Builds LogBaseName, keeps the old log as the backup and replays it into a fresh log.
void RecoverLog();
// Rebuilds the log file, the totals and the worked table from QsoTable; false (and nothing
// changed) when QSOs on disk are missing from the table. Gives the hour and minute of the last entry.
// A new log that cannot be written (a full disk, a read-only folder) is given up: the log on disk stays
// whole, memory and totals are read back from it, rewriteError says why, and false is returned.
bool RewriteLog(int* hour, int* minute);
// Tells the operator, on one line over the last QSOs, that the log was not rewritten and why; any key
// goes on.
void ShowRewriteFailure();
// Zeroes the totals, empties the worked table, tour 1.
void ResetCounters();
// Clears the band flags and advances the tour when it scored; announce shows " NEW TOUR".
void StartNewTour(bool announce);
// The name of the log file (LogBaseName + ".all") and of the backup (+ ".bak").
const char* LogFileName();
const char* BackupLogName();
// The name of the file of deleted QSOs (LogBaseName + ".del").
const char* DeletedLogName();
struct QsoBlock;
// Appends the log line of a QSO about to be deleted to the file of deleted QSOs, synced; false (with
// the error code) when it cannot be kept there.
bool KeepDeletedQso(const QsoBlock* b);

// Makes LogBaseName from the own call: A-Z, 0-9 and "-" kept, every other character "-".
void MakeLogBaseName(const char* ownCall);
// Reads one line of the old log back: fields by spaces, tours by the time, a replay when it holds a call.
void ParseLogLine(const char* line);
// Logs the QSO of the line just read: counters, worked table, points, an entry, a line to the new log.
void ReplayQso();
// Scores QSO index of the table again on band and writes its line to the new log (a rewrite).
void ReplayEntry(int index, int band);
// Starts the new LogFile (a temporary file until committed) and writes its header block.
void WriteLogHeader();
// True when a line of the old log holds a QSO: longer than 55, its first ":" after column 10, no "SCORE".
bool IsQsoLine(const char* line);
// True when a line's fields stand where a QSO's do: a known band text after the date, a time after the mode.
bool HasQsoShape(const char* line);
// Reads one old log line of n bytes back as a start does: control bytes as spaces, then ParseLogLine when
// IsQsoLine and HasQsoShape take it for a QSO.
void ReplayLogLine(char* line, int n);
// True when minute lies in another quarter of the hour than lastMinute (never from minute 60 on).
bool OtherQuarter(int minute, int lastMinute);
