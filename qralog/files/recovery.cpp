// The recovery of the previous run's log at start.
//
// No stop may lose a logged QSO. The backup is made beside the old log (a link or a synced copy
// renamed over the backup), so it is always a complete file; the new log is written to a temporary
// file and renamed over the log file only when it is complete and synced, so at every instant the log
// file holds the old log or the new one, whole. A start that finds no log file begins a new contest
// and leaves an older backup as it is.
#include "qralog/files/recovery.h"

#include <errno.h>

#include <stdio.h>
#include <string.h>

#include "console/console.h"
#include "console/loglock.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "qralog/core/clock.h"
#include "qralog/core/logging.h"
#include "qralog/core/record.h"
#include "qralog/core/scoring.h"
#include "qralog/files/input.h"

namespace qra {

QraRecoveryState QraRecovery;

enum { Blue = 1, LightGrey = 7, ShortestQsoLine = 56 };

/* -------------------------------------------------------------- new log */

// Gives up the new log and stops the program with the common I/O report.
[[noreturn]] static void NewLogFailed(const char* name) {
    int code = FileError();
    FileAbandon(&QraLogFile.out);
    ProgramIoStop(code, name);
}

// Writes one line to the new log.
static void NewLogLine(const char* line) {
    if (!FileWriteLine(&QraLogFile.out, line)) NewLogFailed(QraLogFile.logName);
}

/* ------------------------------------------------------------ old lines */

// True for an old log line that holds a QSO.
bool IsOldQsoLine(const char* line) {
    return strlen(line) >= ShortestQsoLine && strchr(line, ':') && !IsScoreLine(line);
}

// True when the fields of a line stand where a QSO line's do, as ReplayLine takes them: a band after
// the date and a time after the mode. A comment or a note that happens to hold a ":" is no QSO.
bool HasOldQsoShape(const char* text) {
    char line[OldLineCut + 1];
    snprintf(line, sizeof line, "%s", text + strspn(text, " "));
    SkipField(line);
    if (!IsBandWord(line)) return false;
    SkipField(line);
    SkipField(line);
    return StartsWithTime(line);
}

// The word at the front of line, cut at its first space and at cap characters.
static void FrontWord(const char* line, int cap, char* out) {
    int n = 0;
    while (n < cap && line[n] && line[n] != ' ') {
        out[n] = line[n];
        n++;
    }
    out[n] = 0;
}

// Takes the line date from the front word when it is long enough to hold a date text; a shorter
// word would put a space into the date of the QSO and split its log line into other fields.
static void TakeLineDate(const char* line) {
    char word[LineDateCapacity + 1];
    FrontWord(line, LineDateCapacity, word);
    if (strlen(word) >= 6) PadText(word, LineDateCapacity, QraRecovery.lineDate);
}

// Reads the time at the front of line and starts a tour at a new hour or quarter hour.
static void ReplayTime(const char* line) {
    char word[6];
    FrontWord(line, 5, word);
    PadText(word, 5, QraTexts.timeText);
    int hour = 0, minute = 0;
    bool hourRead = FilesNumberOf(QraTexts.timeText, 2, &hour);
    bool minuteRead = FilesNumberOf(QraTexts.timeText + 3, 2, &minute);
    if (hourRead && hour != QraTour.lastHour) StartTour(false);
    else if (minuteRead && IsNewQuarter(minute, QraTour.lastMinute)) StartTour(false);
    if (hourRead) QraTour.lastHour = hour;
    if (minuteRead) QraTour.lastMinute = minute;
}

// Reads one old QSO line back: fields by spaces, tours by the time, a QSO when the line goes on.
void ReplayLine(char* line) {
    memmove(line, line + strspn(line, " "), strlen(line + strspn(line, " ")) + 1);
    if (line[0] >= 'A' && line[0] <= 'S') TakeLineDate(line);
    SkipField(line);
    QraOldQso q;
    q.band = BandFromText(line);
    SkipField(line);
    q.mode = line[0] == 'C' ? ModeCw : ModeSb;
    SkipField(line);
    if (strlen(line) >= 5) ReplayTime(line);
    SkipField(line);
    if (strlen(line) < 12) return;
    FrontWord(line, CallCapacity, q.call);
    SkipField(line);
    SkipField(line);
    FrontWord(line, SentCapacity, q.sent);
    SkipField(line);
    SkipField(line);
    FrontWord(line, RcvdCapacity, q.rcvd);
    ReplayQraQso(q);
}

// The received exchange of an old line as it is logged again: "?" for none, "00" or "0" in front of
// one or two characters, then a space.
static void ReplayedRcvd(const char* read, char out[RcvdCapacity + 1]) {
    char text[RcvdCapacity + 4];
    size_t n = strlen(read);
    if (n == 0 || strcmp(read, "?") == 0) snprintf(text, sizeof text, "?  ");
    else if (n == 1) snprintf(text, sizeof text, "00%s", read);
    else if (n == 2) snprintf(text, sizeof text, "0%s", read);
    else snprintf(text, sizeof text, "%s", read);
    char spaced[RcvdCapacity + 8];
    snprintf(spaced, sizeof spaced, "%s ", text);
    PadText(spaced, RcvdCapacity, out);
}

// Logs one QSO read back, as logging a QSO does, with the date, time and numbers of the old line.
void ReplayQraQso(const QraOldQso& q) {
    char call[CallCapacity + 1], rcvd[RcvdCapacity + 1], sent[SentCapacity + 1], qra[3];
    PadText(q.call, CallCapacity, call);
    ReplayedRcvd(q.rcvd, rcvd);
    PadText(q.sent, SentCapacity, sent);
    QraEntry.dupe = false;
    CountQso(q.band);
    char points = ScoreQso(call, q.band, q.mode, qra);
    char date[7], year[5];
    snprintf(date, sizeof date, "%.6s", QraRecovery.lineDate);
    snprintf(year, sizeof year, "%.4s", QraRecovery.lineDate + 7);
    QsoFields f = {date, year, BandName[q.band], ModeName[q.mode], q.mode, QraTexts.timeText, call, sent,
                   rcvd, points};
    char line[LogLineLength + 1], entry[EntryTextCapacity + 2];
    MakeLogLine(f, line);
    memcpy(line, QraRecovery.lineDate, LineDateCapacity);  // the date column as it stood
    snprintf(QraTexts.dateText, sizeof QraTexts.dateText, "%s", date);
    MakeEntryText(f, entry);
    snprintf(QraRecovery.lastEntry, sizeof QraRecovery.lastEntry, "%s", entry);
    snprintf(QraRecovery.lastYear, sizeof QraRecovery.lastYear, "%s", year);
    StoreEntry(entry, year);
    snprintf(QraRecovery.lastSent, sizeof QraRecovery.lastSent, "%s", q.sent);
    QraRecovery.lastBand = q.band;
    QraRecovery.lastMode = q.mode;
    QraRecovery.replayed++;
    if (!QraRecovery.readOnly) NewLogLine(line);
}

/* ------------------------------------------------------------- recovery */

// Writes a text in the one-row message window of the recovery.
static void RecoveryMessage(const char* text) {
    OpenWindow(38, 14, 77, 14, Blue, LightGrey);
    ScreenWriteText(text);
}

// The old log could not become the backup: the message, the pause, then a stop with the reason, naming
// the file that refused (the backup when a directory stands in its place); no file was changed.
[[noreturn]] static void OldLogDenied() {
    int code = FileError() ? FileError() : EACCES;
    RecoveryMessage("Old log file is access denied");
    ClockWait(3000);
    ResetScreen();
    // A folder or an immutable file in place of the backup is what refused, not the log.
    const char* name =
        FileCannotBeReplaced(QraLogFile.backupName) ? QraLogFile.backupName : QraLogFile.logName;
    ProgramIoStop(code, name);  // the reason after the screen; the contest did not start
}

// Reads one line of n bytes back; a tab or another control byte separates fields as a space does.
void ReplayOldLine(char* line, int n) {
    BlankControlBytes(line, n);
    if (IsOldQsoLine(line) && HasOldQsoShape(line)) ReplayLine(line);
}

// Replays every QSO line of the old log into the new one.
static void ReplayOldLog(TextFile* old) {
    char line[OldLineCut + 1];
    for (;;) {
        int n = FileReadLine(old, line, OldLineCut);
        if (n < 0) {
            if (FileError() != 0) NewLogFailed(old->name);
            break;
        }
        ReplayOldLine(line, n);
    }
    if (!FileClose(old)) NewLogFailed(old->name);
}

// The sent number that follows the last QSO read back, or the one of the settings when none was.
static void SentAfterReplay() {
    int last = 0;
    if (QraRecovery.replayed > 0 && FilesNumberOf(QraRecovery.lastSent, SentCapacity, &last))
        SentTextOf((unsigned)last + 1, QraStation.sentText);
    else
        snprintf(QraStation.sentText, sizeof QraStation.sentText, "%s", QraRecovery.savedSent);
}

// Takes the log's lock, keeps the old log as the backup and replays it into a fresh log file.
void RecoverQraLog() {
    OpenWindow(38, 14, 77, 14, Blue, LightGrey);
    MakeQraFileNames(QraStation.ownCall);
    TakeLogLock(QraStation.baseName, "qralog");  // before the log is touched: another qralog may be logging in it
    const char* logName = QraLogFile.logName;
    const char* backupName = QraLogFile.backupName;
    FileSetReadOnly(logName, false);  // an older backup is left as it is: a rename replaces it
    TextFile old;
    bool found = FileOpenRead(&old, logName);
    if (!found && FileError() != ENOENT) ProgramIoStop(FileError(), logName);  // a log there is never begun anew
    // The old log stays the log file until the new one is renamed over it; the backup replaces the
    // previous backup in one step.
    if (found && !FileKeepCopy(logName, backupName)) OldLogDenied();
    WriteQraLogHeader();
    ResetQraCounters();
    ClearEntries();
    QraRecovery.replayed = 0;
    QraRecovery.lastSent[0] = 0;
    // A QSO line before any dated one is dated today.
    char date[7], year[5];
    ReadDateText(date, year);
    snprintf(QraRecovery.lineDate, sizeof QraRecovery.lineDate, "%s.%s", date, year);
    char text[64];
    if (found) {
        snprintf(text, sizeof text, "Reading %s log...", QraStation.ownCall);
        RecoveryMessage(text);
        ReplayOldLog(&old);
        SentAfterReplay();
        // The settings keep the band of the last quit and no mode: a contest carries on on the band
        // and in the mode of its last QSO, also after a run that never reached its quit.
        if (QraRecovery.replayed > 0) {
            QraStation.band = QraRecovery.lastBand;
            QraStation.mode = QraRecovery.lastMode;
        }
    } else {
        snprintf(QraStation.sentText, sizeof QraStation.sentText, "%s", QraRecovery.savedSent);
        snprintf(text, sizeof text, "%s log is not found. OK?", QraStation.ownCall);
        RecoveryMessage(text);
        FilesReadKey();
    }
    if (!FileCommit(&QraLogFile.out)) ProgramIoStop(FileError(), logName);
    OpenWindow(38, 14, 77, 14, Blue, LightGrey);
}

}  // namespace qra
