// The rewrite of the log after the editor changed it: every QSO in memory is scored again, in order,
// with the tours its time starts, and the log file is written anew. The new log is a temporary
// file until it is complete and synced, so a stop leaves either the old log file or the new one; a new
// log that cannot be written is given up, and memory is read back from the log on disk.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "console/console.h"
#include "console/report.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "qralog/core/logging.h"
#include "qralog/core/record.h"
#include "qralog/core/scoring.h"
#include "qralog/core/state.h"
#include "qralog/files/editor.h"
#include "qralog/files/input.h"
#include "qralog/files/recovery.h"

namespace qra {

enum { LightGrey = 7, NoHourYet = 25, NoMinuteYet = 61 };

// Writes one line to the new log; a failure gives the new log up (nothing more is written) and notes why.
static void RewriteLine(const char* line) {
    if (QraLogFile.rewriteError || FileWriteLine(&QraLogFile.out, line)) return;
    QraLogFile.rewriteError = FileError() ? FileError() : EIO;
    FileAbandon(&QraLogFile.out);
}

// After a rewrite that could not be written: the entries, totals, worked stations and tours read back
// from the log on disk, which is whole, as a start reads them; the texts in hand stay. A log that cannot
// be read back stops the program, as at a start.
static void ReadBackAfterFailure() {
    QraTextsState texts = QraTexts;
    char sent[sizeof QraStation.sentText];
    memcpy(sent, QraStation.sentText, sizeof sent);
    TextFile log;
    if (!FileOpenRead(&log, QraLogFile.logName)) ProgramIoStop(FileError(), QraLogFile.logName);
    ResetQraCounters();
    ClearEntries();
    QraRecovery.replayed = 0;
    QraRecovery.lastSent[0] = 0;
    snprintf(QraRecovery.lineDate, sizeof QraRecovery.lineDate, "%s.%s", texts.dateText, texts.yearText);
    QraRecovery.readOnly = true;
    char line[OldLineCut + 1];
    int n;
    while ((n = FileReadLine(&log, line, OldLineCut)) >= 0) ReplayOldLine(line, n);
    QraRecovery.readOnly = false;
    if (FileError() != 0) ProgramIoStop(FileError(), QraLogFile.logName);
    FileClose(&log);
    QraTexts = texts;
    memcpy(QraStation.sentText, sent, sizeof sent);
}

// One line over the last QSOs: the log not rewritten and why; any key goes on.
void ShowRewriteFailure() {
    char text[96];
    snprintf(text, sizeof text, " %s unchanged: %s. Any key", QraLogFile.logName,
             FileErrorText(QraLogFile.rewriteError));
    OpenWindow(5, 20, 55, 20, 4, 15);
    ScreenWrite(text, (int)strlen(text) < 50 ? (int)strlen(text) : 50);
    FilesReadKey();
}

// The text columns of an entry padded to its capacity, each cut to its field.
struct EntryColumns {
    char date[7], modeText[3], time[6], call[CallCapacity + 1], sent[SentCapacity + 1], rcvd[RcvdCapacity + 1];
};

// Cuts a padded entry text into its columns.
static void SplitEntry(const char* e, EntryColumns* c) {
    snprintf(c->date, sizeof c->date, "%.6s", e);
    snprintf(c->modeText, sizeof c->modeText, "%.2s", e + 6);
    snprintf(c->time, sizeof c->time, "%.5s", e + 13);
    snprintf(c->call, sizeof c->call, "%.12s", e + 19);
    snprintf(c->sent, sizeof c->sent, "%.3s", e + 32);
    snprintf(c->rcvd, sizeof c->rcvd, "%.7s", e + 37);
}

// Scores QSO index again on band and writes its log line with the QSO's own year; the entry gets the new
// points character.
void RewriteQso(int index, int band) {
    QraLogEntry* b = QraLogTable.entries[index];
    char e[EntryTextCapacity + 1];
    PadText(b->text, EntryTextCapacity, e);  // every column is there, however the entry was edited
    EntryColumns c;
    SplitEntry(e, &c);
    QraEntry.dupe = false;
    int mode = c.modeText[0] == 'C' ? ModeCw : ModeSb;
    CountQso(band);
    char qra[3];
    char points = ScoreQso(c.call, band, mode, qra);
    QsoFields f = {c.date, EntryYearText(b), BandName[band], c.modeText, mode, c.time, c.call, c.sent, c.rcvd, points};
    char line[LogLineLength + 1];
    MakeLogLine(f, line);
    snprintf(b->text, sizeof b->text, "%.47s%c", e, points);
    RewriteLine(line);
}

// Appends the log line of QSO index, about to be deleted, to the file of deleted QSOs, synced, as the
// log holds it; false (with the error code) when it cannot be kept there.
bool KeepDeletedQso(int index) {
    const QraLogEntry* b = QraLogTable.entries[index];
    char e[EntryTextCapacity + 1];
    PadText(b->text, EntryTextCapacity, e);
    EntryColumns c;
    SplitEntry(e, &c);
    int band = BandFromText(e + 9);
    int mode = c.modeText[0] == 'C' ? ModeCw : ModeSb;
    QsoFields f = {c.date, EntryYearText(b), BandName[band], c.modeText, mode, c.time, c.call, c.sent, c.rcvd, e[47]};
    char line[LogLineLength + 1];
    MakeLogLine(f, line);
    return FileAppendLineSynced(QraLogFile.deletedName, line);
}

// Rebuilds counters, worked table, tours and the log file from the in-memory log.
bool RewriteQraLog() {
    QraLogFile.rewriteError = 0;
    if (QraLogTable.missing > 0) return false;
    char text[64];
    snprintf(text, sizeof text, "Rewriting %s Log...", QraStation.ownCall);
    WriteAt(11, 3, LightGrey, text);
    ResetQraCounters();
    QraLogFile.rewriting = true;
    WriteQraLogHeader();
    int lastHour = NoHourYet, lastMinute = NoMinuteYet;
    for (int i = 1; i <= QraLogTable.count; i++) {
        char e[EntryTextCapacity + 1];
        PadText(QraLogTable.entries[i]->text, EntryTextCapacity, e);
        int band = BandFromText(e + 9);
        int hour = 0, minute = 0;
        bool hourRead = FilesNumberOf(e + 13, 2, &hour);
        bool minuteRead = FilesNumberOf(e + 16, 2, &minute);
        if (hourRead && hour != lastHour) {
            lastHour = hour;
            StartTour(false);
        } else if (minuteRead && IsNewQuarter(minute, lastMinute)) {
            StartTour(false);
        }
        if (minuteRead) lastMinute = minute;
        RewriteQso(i, band);
    }
    if (!QraLogFile.rewriteError && !FileCommit(&QraLogFile.out))
        QraLogFile.rewriteError = FileError() ? FileError() : EIO;
    QraLogFile.rewriting = false;
    if (QraLogFile.rewriteError) {
        // Named again after the end, even when a later rewrite works: the change asked for was lost.
        NoteUnwritten(QraLogFile.logName, QraLogFile.rewriteError);
        ReadBackAfterFailure();
        return false;
    }
    QraTour.lastHour = lastHour;
    QraTour.lastMinute = lastMinute;
    return true;
}

}  // namespace qra
