// The rewrite of the log after the editor changed it: every QSO in memory is scored again, in order,
// with the tours its time starts, and the log file is written anew. The new log is a temporary
// file until it is complete and synced, so a stop leaves either the old log file or the new one.
#include <stdio.h>
#include <string.h>

#include "console/console.h"
#include "platform/files.h"
#include "platform/program.h"
#include "qralog/core/logging.h"
#include "qralog/core/record.h"
#include "qralog/core/scoring.h"
#include "qralog/core/state.h"
#include "qralog/files/editor.h"
#include "qralog/files/input.h"

namespace qra {

enum { LightGrey = 7, NoHourYet = 25, NoMinuteYet = 61 };

// Writes one line to the new log; a failure gives the new log up and stops with the I/O report.
static void RewriteLine(const char* line) {
    if (FileWriteLine(&QraLogFile.out, line)) return;
    int code = FileError();
    FileAbandon(&QraLogFile.out);
    ProgramIoStop(code, QraLogFile.logName);
}

// Scores QSO index again on band and writes its log line with the QSO's own year; the entry gets the new
// points character.
void RewriteQso(int index, int band) {
    QraLogEntry* b = QraLogTable.entries[index];
    char e[EntryTextCapacity + 1];
    PadText(b->text, EntryTextCapacity, e);  // every column is there, however the entry was edited
    char date[7], modeText[3], time[6], call[CallCapacity + 1], sent[SentCapacity + 1], rcvd[RcvdCapacity + 1];
    snprintf(date, sizeof date, "%.6s", e);
    snprintf(modeText, sizeof modeText, "%.2s", e + 6);
    snprintf(time, sizeof time, "%.5s", e + 13);
    snprintf(call, sizeof call, "%.12s", e + 19);
    snprintf(sent, sizeof sent, "%.3s", e + 32);
    snprintf(rcvd, sizeof rcvd, "%.7s", e + 37);
    QraEntry.dupe = false;
    int mode = modeText[0] == 'C' ? ModeCw : ModeSb;
    CountQso(band);
    char qra[3];
    char points = ScoreQso(call, band, mode, qra);
    QsoFields f = {date, EntryYearText(b), BandName[band], modeText, mode, time, call, sent, rcvd, points};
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
    char date[7], modeText[3], time[6], call[CallCapacity + 1], sent[SentCapacity + 1], rcvd[RcvdCapacity + 1];
    snprintf(date, sizeof date, "%.6s", e);
    snprintf(modeText, sizeof modeText, "%.2s", e + 6);
    snprintf(time, sizeof time, "%.5s", e + 13);
    snprintf(call, sizeof call, "%.12s", e + 19);
    snprintf(sent, sizeof sent, "%.3s", e + 32);
    snprintf(rcvd, sizeof rcvd, "%.7s", e + 37);
    int band = BandFromText(e + 9);
    int mode = modeText[0] == 'C' ? ModeCw : ModeSb;
    QsoFields f = {date, EntryYearText(b), BandName[band], modeText, mode, time, call, sent, rcvd, e[47]};
    char line[LogLineLength + 1];
    MakeLogLine(f, line);
    return FileAppendLineSynced(QraLogFile.deletedName, line);
}

// Rebuilds counters, worked table, tours and the log file from the in-memory log.
bool RewriteQraLog() {
    if (QraLogTable.missing > 0) return false;
    char text[64];
    snprintf(text, sizeof text, "Rewriting %s Log...", QraStation.ownCall);
    WriteAt(11, 3, LightGrey, text);
    ResetQraCounters();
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
    if (!FileCommit(&QraLogFile.out)) ProgramIoStop(FileError(), QraLogFile.logName);
    QraTour.lastHour = lastHour;
    QraTour.lastMinute = lastMinute;
    return true;
}

}  // namespace qra
