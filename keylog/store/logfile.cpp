// The log files: the header, the recovery of the previous run's log at start, the rewrite from
// the QSO table, and the start of a new tour.
//
// No interruption may lose a logged QSO. The new log is always written to a temporary file and
// renamed over the LogFile only when it is complete and synced; the backup is made beside the old
// log (a link or a synced copy renamed over the backup), so at every instant the LogFile holds the
// old log or the new one, whole, and the backup is a complete file. A start that finds no LogFile
// begins a new contest and leaves an older backup as it is.
#include "keylog/store/logfile.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "console/console.h"
#include "console/loglock.h"
#include "console/report.h"
#include "keylog/core/logging.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/state.h"
#include "keylog/core/tables.h"
#include "keylog/core/worked.h"
#include "keylog/store/lists.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/program.h"
#include "platform/screen.h"

LogStoreState LogStore;

enum { OldLineMax = 78 };

static const char Underscores[] = "___________________________________________________________________";
static_assert(sizeof Underscores == 68, "the header rules are 67 underscores");

/* ------------------------------------------------------------------ names */

// Makes LogBaseName: A-Z, 0-9 and "-" stay, every other character becomes "-", so no name leaves the directory.
void MakeLogBaseName(const char* ownCall) {
    BaseNameOf(ownCall, 12, Tour.baseName);
    LogFileName();
    BackupLogName();
}

// The name of the log of all bands (LogBaseName + ".all").
const char* LogFileName() {
    snprintf(LogStore.logName, sizeof LogStore.logName, "%s.all", Tour.baseName);
    return LogStore.logName;
}

// The name of the previous run's log (LogBaseName + ".bak").
const char* BackupLogName() {
    snprintf(LogStore.backupName, sizeof LogStore.backupName, "%s.bak", Tour.baseName);
    return LogStore.backupName;
}

static int BlockMode(const QsoBlock* b);

// The name of the file of deleted QSOs (LogBaseName + ".del").
const char* DeletedLogName() {
    snprintf(LogStore.deletedName, sizeof LogStore.deletedName, "%s.del", Tour.baseName);
    return LogStore.deletedName;
}

// Appends the log line of a QSO about to be deleted to the file of deleted QSOs, synced: no deletion
// loses a QSO. The line is the QSO's as the log holds it, its band-change number left blank.
bool KeepDeletedQso(const QsoBlock* b) {
    char e[55], call[13], rcvd[6], sent[6], date[7], points[3], bandText[4], hour[3], minute[3], line[65];
    PadText(b->text, 54, e);
    CutText(date, 6, e);
    CutText(bandText, 3, e + 9);
    CutText(hour, 2, e + 13);
    CutText(minute, 2, e + 16);
    CutText(call, 12, e + 19);
    CutText(sent, 5, e + 32);
    CutText(rcvd, 5, e + 38);
    CutText(points, 2, e + 44);
    if (points[1] == ' ') points[1] = 0;
    if (points[0] == ' ') points[0] = 0;  // an edited row's points, blank until the rewrite
    QsoFields q = {date, QsoYearText(b), BandOfText(bandText), "  ", BlockMode(b), hour, minute, call,
                   sent, rcvd, points};
    MakeLogLine(q, line);
    memcpy(line + 26, e + 13, 5);  // the time as the entry holds it
    return FileAppendLineSynced(DeletedLogName(), line);
}

/* ----------------------------------------------------------- the new log */

// Gives up the new log: a rewrite notes why and goes on without it, the start stops with the common
// I/O report.
static void LogWriteFailed() {
    int code = FileError() ? FileError() : EIO;
    FileAbandon(&LogStore.out);
    if (!LogStore.rewriting) ProgramIoStop(code, LogStore.logName);
    if (!LogStore.rewriteError) LogStore.rewriteError = code;
}

// Writes one line to the new log (nothing once a rewrite gave it up).
static void LogWrite(const char* line) {
    if (LogStore.rewriteError) return;
    if (!FileWriteLine(&LogStore.out, line)) LogWriteFailed();
}

// Starts the new LogFile and writes its header block.
void WriteLogHeader() {
    if (!FileCreateAtomic(&LogStore.out, LogFileName())) {
        LogWriteFailed();
        return;
    }
    char line[80];
    snprintf(line, sizeof line, "Contest: %s", Station.contestName);
    LogWrite(line);
    if (Station.subtitle[0]) {
        snprintf(line, sizeof line, "         %s", Station.subtitle);
        LogWrite(line);
    }
    snprintf(line, sizeof line, "Station: %s", Station.ownCall);
    LogWrite(line);
    LogWrite("LOG for ALL BANDs");
    LogWrite(Underscores);
    LogWrite("");
    LogWrite("DATE         BAND  N  MODE UT    STN          SENT   RCVD   POINTS  ");
    LogWrite(Underscores);
    LogWrite("");
}

// Makes the new log the LogFile: synced, then renamed over it in one step.
static void CommitLog() {
    if (LogStore.rewriteError) return;
    if (FileCommit(&LogStore.out)) return;
    int code = FileError() ? FileError() : EIO;
    if (!LogStore.rewriting) ProgramIoStop(code, LogStore.logName);
    LogStore.rewriteError = code;
}

/* --------------------------------------------------------------- counters */

// Zeroes the totals, empties the worked table, tour 1.
void ResetCounters() {
    memset(&Score, 0, sizeof Score);
    ClearWorked();
    Tour.current = 1;
}

// True when minute lies in another quarter of the hour than lastMinute.
bool OtherQuarter(int minute, int lastMinute) {
    if (minute < 15) return lastMinute > 14;
    if (minute < 30) return lastMinute < 15 || lastMinute > 29;
    if (minute < 45) return lastMinute < 30 || lastMinute > 44;
    if (minute < 60) return lastMinute < 45;
    return false;
}

// Clears the band flags and advances the tour when it scored; with announce shows " NEW TOUR" and the tour table.
void StartNewTour(bool announce) {
    ClearWorkedFlags();
    if (Tour.current < 1) Tour.current = 1;
    if (Score.tour[Tour.current].points > 0 && Tour.current < TourMax) Tour.current++;
    if (!announce) return;
    Entry.newTourShown = true;
    snprintf(Tour.hourText, sizeof Tour.hourText, "%s", Texts.hourText);
    OpenWindow(46, 21, 55, 21, 4, 15);
    ScreenWriteText(" NEW TOUR");
    ShowTourTable();  // ends with the rest of row 12 cleared and the cursor back in the entry field
}

/* --------------------------------------------------------- reading back */

// True when a line of the old log holds a QSO.
bool IsQsoLine(const char* line) {
    const char* colon = strchr(line, ':');
    return strlen(line) > 55 && colon && colon - line >= 10 && !IsScoreLine(line);
}

// The value of the first len characters when they are a plain number (leading spaces allowed).
static bool NumberOf(const char* text, int len, int* value) {
    int i = 0, v = 0;
    while (i < len && text[i] == ' ') i++;
    if (i == len) return false;
    for (; i < len; i++) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    *value = v;
    return true;
}

// Copies text cut before its first space and at cap characters.
static void CopyWord(const char* text, int cap, char* out) {
    int n = (int)strcspn(text, " ");
    if (n > cap) n = cap;
    memcpy(out, text, (size_t)n);
    out[n] = 0;
}

// The field at the front of line, cut at its first space and at cap characters, padded with spaces to width.
static void FrontField(const char* line, int cap, int width, char* out) {
    char field[16];
    CopyWord(line, cap, field);
    PadText(field, width, out);
}

// Starts a tour when the time read back passes into another hour or another quarter.
static void TourByTime(int hh, int mm, bool minuteRead) {
    if (!minuteRead) return;
    if (hh != Tour.lastHour) StartNewTour(false);
    else if (mm != Tour.lastMinute && OtherQuarter(mm, Tour.lastMinute)) StartNewTour(false);
}

// Reads one line of the old log back: fields by spaces, tours by the time, a replay when it holds a call.
void ParseLogLine(const char* text) {
    char buf[OldLineMax + 1];
    CutText(buf, OldLineMax, text + strspn(text, " "));
    char* line = buf;
    if (line[0] >= 'A' && line[0] <= 'S') FrontField(line, 11, 11, LogStore.date);
    SkipField(line);
    LogStore.band = BandOfText(line);
    Station.band = LogStore.band;
    SkipField(line);
    if (line[0] >= '0' && line[0] <= '9') SkipField(line);
    bool cw = line[0] == 'C';
    LogStore.mode = Station.modeCode >= 3 ? (cw ? 3 : 4) : (cw ? 1 : 2);
    SkipField(line);
    if (strlen(line) >= 5) {
        CutText(LogStore.time, 5, line);
        CutText(Tour.hourText, 2, line);
        int hh = 0, mm = 0;
        if (!NumberOf(line, 2, &hh)) hh = 0;
        bool minuteRead = NumberOf(line + 3, 2, &mm);
        if (!minuteRead) mm = 0;
        TourByTime(hh, mm, minuteRead);
        Tour.lastHour = hh;
        Tour.lastMinute = mm;
    }
    SkipField(line);
    if (strlen(line) < 12) return;
    FrontField(line, 12, 12, LogStore.call);
    SkipField(line);
    FrontField(line, 5, 5, Texts.sentText);
    SkipField(line);
    FrontField(line, 5, 5, LogStore.rcvd);
    ReplayQso();
}

// The mode a QSO block keeps: its own ModeCode when valid, else the current one.
static int BlockMode(const QsoBlock* b) { return b->mode >= 1 && b->mode <= 4 ? b->mode : Station.modeCode; }

// Logs the QSO of the line just read, as logging a QSO does, with the values read back.
void ReplayQso() {
    char points[3] = " 0", bandChange[3];
    Entry.dupe = false;
    if (BandChange.counter == -1) {
        BandChange.counter = 0;
        BandChange.lastBand = LogStore.band;
    }
    MakeBandChangeText(LogStore.band, bandChange);
    CountQso(LogStore.band);
    ScoreQso(LogStore.call, LogStore.rcvd, LogStore.band, points);
    char date[12];
    PadText(LogStore.date[0] ? LogStore.date : ".", 11, date);
    QsoFields q = {date, date + 7, LogStore.band, bandChange, LogStore.mode, LogStore.time,
                   LogStore.time + 3, LogStore.call, Texts.sentText, LogStore.rcvd, points};
    char entry[55], line[65];
    MakeLogEntry(q, entry);
    MakeLogLine(q, line);
    memcpy(line, date, 11);             // the date as it stood, point included
    memcpy(line + 26, LogStore.time, 5);  // the time as it stood
    memcpy(entry + 13, LogStore.time, 5);
    if (!QsoTableAdd(entry, LogStore.mode, date + 7)) QsoTable.missing++;
    LogStore.replayed++;
    if (!LogStore.readOnly) LogWrite(line);
}

/* ----------------------------------------------------------------- recovery */

// Writes a text in the one-row message window of the recovery.
static void RecoveryMessage(const char* text) {
    OpenWindow(38, 14, 77, 14, 1, 7);
    ScreenWriteText(text);
}

// The backup of the old log failed: the message, the pause, then a stop with the reason; nothing was changed.
[[noreturn]] static void OldLogDenied() {
    int code = FileError() ? FileError() : EACCES;
    RecoveryMessage("Old log file is access denied");
    ClockWait(3000);
    ResetScreen();
    // A folder or an immutable file in place of the backup is what refused, not the log.
    const char* name = FileCannotBeReplaced(LogStore.backupName) ? LogStore.backupName : LogStore.logName;
    ProgramIoStop(code, name);  // the reason after the screen; the contest did not start
}

// True when the fields of a line stand where a QSO line's do, as ParseLogLine takes them: a known band
// text after the date, and after the mode (and a band-change number) a time. A comment or a note that
// happens to hold a ":" is no QSO.
bool HasQsoShape(const char* text) {
    char buf[OldLineMax + 1];
    CutText(buf, OldLineMax, text + strspn(text, " "));
    char* line = buf;
    SkipField(line);
    if (!IsBandText(line)) return false;
    SkipField(line);
    if (line[0] >= '0' && line[0] <= '9') SkipField(line);
    SkipField(line);
    return StartsWithTime(line);
}

// Reads one line of n bytes back; a tab or another control byte separates fields as a space does.
void ReplayLogLine(char* line, int n) {
    BlankControlBytes(line, n);
    if (IsQsoLine(line) && HasQsoShape(line)) ParseLogLine(line);
}

// Replays every QSO line of the old log into the new one.
static void ReplayOldLog(TextFile* old) {
    char line[OldLineMax + 1];
    int n;
    while ((n = StoreReadLine(old, line, OldLineMax)) >= 0) ReplayLogLine(line, n);
    StoreCloseRead(old);
}

// Builds LogBaseName, takes the log's lock, keeps the old log as the backup and replays it into a fresh LogFile.
void RecoverLog() {
    OpenWindow(38, 14, 77, 14, 1, 7);
    MakeLogBaseName(Station.ownCall);
    TakeLogLock(Tour.baseName, "keylog");  // before the log is touched: another keylog may be logging in it
    FileSetReadOnly(LogStore.logName, false);  // an older backup is left as it is: a rename replaces it
    TextFile old;
    bool found = FileOpenRead(&old, LogStore.logName);
    if (!found && FileError() != ENOENT)
        ProgramIoStop(FileError(), LogStore.logName);  // a log that is there but cannot be read is not begun anew
    // The old log stays the LogFile until the new one is renamed over it; the backup is made beside it.
    if (found && !FileKeepCopy(LogStore.logName, LogStore.backupName)) OldLogDenied();
    WriteLogHeader();
    ResetCounters();
    LogStore.replayed = 0;
    LogStore.date[0] = 0;
    char text[64];
    if (!found) {
        snprintf(text, sizeof text, "%s log is not found. OK?", Station.ownCall);
        RecoveryMessage(text);
        StoreReadKey();
        Station.category = '1';
        snprintf(Texts.sentText, sizeof Texts.sentText, "1000");
    } else {
        snprintf(text, sizeof text, "Reading %s log...", Station.ownCall);
        RecoveryMessage(text);
        ReplayOldLog(&old);
        OpenWindow(38, 14, 77, 14, 1, 7);
    }
    if (LogStore.replayed > 0) {
        CopyWord(LogStore.call, 12, Station.lastCall);
        Station.category = Texts.sentText[0];
    }
    CommitLog();
    if (LogStore.replayed == 0) {
        StartNewTour(false);
        Tour.lastHour = 13;
        Tour.lastMinute = 0;
        snprintf(Tour.hourText, sizeof Tour.hourText, "13");
    }
}

/* ------------------------------------------------------------------ rewrite */

// Scores QSO index of the table again on band and writes its line, with the QSO's own mode and year, to the
// new log.
void ReplayEntry(int index, int band) {
    QsoBlock* b = QsoTable.entries[index];
    char e[55], call[13], rcvd[6], date[7], points[3] = " 0", bandChange[3];
    PadText(b->text, 54, e);  // every column is there, however the entry was edited
    CutText(call, 12, e + 19);
    CutText(rcvd, 5, e + 38);
    CutText(date, 6, e);
    Entry.dupe = false;
    MakeBandChangeText(band, bandChange);
    CountQso(band);
    ScoreQso(call, rcvd, band, points);
    char hour[3], minute[3], line[65];
    CutText(hour, 2, e + 13);
    CutText(minute, 2, e + 16);
    QsoFields q = {date, QsoYearText(b), band, bandChange, BlockMode(b), hour, minute, call,
                   Texts.sentText, rcvd, points};
    MakeLogLine(q, line);
    memcpy(line + 26, e + 13, 5);  // the time as the entry holds it
    CutText(b->text, 44, e);
    CutText(b->text + 44, 2, points);
    LogWrite(line);
}

// The last QSO of the table as the last call and the last sent exchange.
static void TakeLastQso() {
    Station.lastCall[0] = Station.lastSent[0] = 0;
    if (QsoTable.count > 0) {
        char e[55];
        PadText(QsoTable.entries[QsoTable.count]->text, 54, e);
        CopyWord(e + 19, 12, Station.lastCall);
        CopyWord(e + 32, 5, Station.lastSent);
    }
}

// After a rewrite that could not be written: the table, the totals, the worked table and the tours
// read back from the log on disk, which is whole, as a start reads them; the band and the sent text
// in hand stay. A log that cannot be read back stops the program, as at a start.
static void ReadBackAfterFailure(const char* sent) {
    int band = Station.band;
    TextFile log;
    if (!FileOpenRead(&log, LogStore.logName)) ProgramIoStop(FileError(), LogStore.logName);
    ResetCounters();
    QsoTableClear();
    BandChange.counter = -1;
    BandChange.lastBand = 7;
    LogStore.replayed = 0;
    LogStore.date[0] = 0;
    LogStore.readOnly = true;
    char line[OldLineMax + 1];
    int n;
    while ((n = StoreReadLine(&log, line, OldLineMax)) >= 0) ReplayLogLine(line, n);
    LogStore.readOnly = false;
    StoreCloseRead(&log);
    Station.band = band;
    snprintf(Texts.sentText, sizeof Texts.sentText, "%s", sent);
    TakeLastQso();
}

// One line over the last QSOs: the log not rewritten and why; any key goes on.
void ShowRewriteFailure() {
    char text[96];
    snprintf(text, sizeof text, " %s unchanged: %s. Any key", LogStore.logName, FileErrorText(LogStore.rewriteError));
    OpenWindow(5, 20, 55, 20, 4, 15);
    ScreenWrite(text, (int)strlen(text) < 50 ? (int)strlen(text) : 50);
    StoreReadKey();
    ShowLastQsos();
}

// Rebuilds the LogFile, every counter and the worked table from QsoTable; refuses while QSOs are on disk only.
bool RewriteLog(int* hour, int* minute) {
    *hour = *minute = 0;
    LogStore.rewriteError = 0;
    if (QsoTable.missing > 0) return false;
    char sentInHand[sizeof Texts.sentText];  // the rewrite takes each QSO's sent text in turn
    memcpy(sentInHand, Texts.sentText, sizeof sentInHand);
    BandChange.counter = -1;
    BandChange.lastBand = 7;
    // Blue, the background of the last-QSOs window, whatever the caller left: the window also covers
    // columns 3-4, which no later redraw of the last QSOs reaches.
    OpenWindow(3, 15, 55, 20, 1, 7);
    char text[64];
    snprintf(text, sizeof text, "Rewriting %s log...", Station.ownCall);
    WriteAt(17, 3, 7, text);
    ResetCounters();
    LogStore.rewriting = true;
    WriteLogHeader();
    int lastHour = -1, lastMinute = -1;
    for (int i = 1; i <= QsoTable.count; i++) {
        char e[55];
        PadText(QsoTable.entries[i]->text, 54, e);
        char bandText[4];
        CutText(bandText, 3, e + 9);
        int band = BandOfText(bandText), hh = 0, mm = 0;
        if (!NumberOf(e + 13, 2, &hh)) hh = 0;
        bool minuteRead = NumberOf(e + 16, 2, &mm);
        if (!minuteRead) mm = 0;
        if (minuteRead) {
            if (hh != lastHour) StartNewTour(false);
            else if (mm != lastMinute && OtherQuarter(mm, lastMinute)) StartNewTour(false);
        }
        lastHour = hh;
        lastMinute = mm;
        CutText(Texts.sentText, 5, e + 32);
        ReplayEntry(i, band);
        *hour = hh;
        *minute = mm;
    }
    CommitLog();
    LogStore.rewriting = false;
    if (LogStore.rewriteError) {
        // Named again after the end, even when a later rewrite works: the change asked for was lost.
        NoteUnwritten(LogStore.logName, LogStore.rewriteError);
        ReadBackAfterFailure(sentInHand);
        return false;
    }
    TakeLastQso();
    return true;
}
