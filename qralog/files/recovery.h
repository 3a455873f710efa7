// The previous run's log at start: kept as the backup and replayed into a fresh log, so that an
// interrupted contest goes on with every counter, tour and duplicate flag as it was.
#pragma once

#include "qralog/core/state.h"

namespace qra {

enum { OldLineCut = 80, LineDateCapacity = 11 };

// What the recovery keeps between its steps.
struct QraRecoveryState {
    char savedSent[SentCapacity + 1];       // the sent number text as the own-call prompt left it
    char lineDate[LineDateCapacity + 1];    // date column of the last dated old line (11 characters)
    char lastSent[SentCapacity + 1];        // sent number text of the last QSO replayed
    int replayed;                           // QSO lines replayed
    int lastBand, lastMode;                 // band and mode of the last QSO replayed: the run goes on there
    char lastEntry[EntryTextCapacity + 2];  // the QraLogEntry text of the QSO just replayed, kept whether or
                                            // not the full table took it (the exports read it)
    char lastYear[5];                       // the year of that QSO's log line
    bool readOnly;                          // a replay for the exports: QSOs read back, no new log written
};
extern QraRecoveryState QraRecovery;

// One QSO as an old log line gives it.
struct QraOldQso {
    int band;                        // 1 or 2
    int mode;                        // ModeCw or ModeSb
    char call[CallCapacity + 1];     // the call as read
    char sent[SentCapacity + 1];     // the sent number text as read
    char rcvd[RcvdCapacity + 1];     // the received exchange as read
};

// Keeps the old log as the backup and replays it into a new log file; a fresh log when there is none.
// The new log is a temporary file until it is complete and synced, then renamed over the log file, so
// a stop at any point leaves every QSO in the log file or the backup.
void RecoverQraLog();
// True for an old log line that holds a QSO: longer than 55 characters, with ":" and without "SCORE".
bool IsOldQsoLine(const char* line);
// True when a line's fields stand where a QSO's do: a band after the date, a time after the mode.
bool HasOldQsoShape(const char* line);
// Reads one old log line of n bytes back as a start does: control bytes as spaces, then ReplayLine when
// IsOldQsoLine and HasOldQsoShape take it for a QSO.
void ReplayOldLine(char* line, int n);
// Reads one old QSO line back (the line is taken apart in place): date, band, mode, time and the
// tours it starts, then the QSO when the line goes on far enough.
void ReplayLine(char* line);
// Logs one QSO read back: counted, scored, kept in memory and written to the new log.
void ReplayQraQso(const QraOldQso& q);

}  // namespace qra
