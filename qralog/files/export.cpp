// qralog's exports. The log on disk is read back the way the next start reads it, so the exports hold
// every QSO that start would find (duplicates included, each with the date and time of its own line),
// but nothing is written, moved or locked: the program may be running on the same log meanwhile.
#include "qralog/files/export.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "console/text.h"
#include "console/version.h"
#include "platform/files.h"
#include "qralog/core/record.h"
#include "qralog/core/scoring.h"
#include "qralog/core/state.h"
#include "qralog/files/qsofreq.h"
#include "qralog/files/recovery.h"
#include "qralog/files/settings.h"

namespace qra {

ExportList QraExport;

// The name of the contest qralog logs, as its summaries give it.
static const char QraContestName[] = "YAROSLAVL OPEN CHAMPIONSHIP";

// Columns of a QraLogEntry text.
enum { EntryDate = 0, EntryMode = 6, EntryBand = 9, EntryTime = 13, EntryCall = 19, EntrySent = 32, EntryRcvd = 37 };

/* ---------------------------------------------------------- one record */

// Copies len characters of an entry from column at, without the spaces around them.
static void EntryField(const char* entry, int at, int len, char* out) {
    char padded[EntryTextCapacity + 2];
    PadText(entry, EntryTextCapacity, padded);
    const char* p = padded + at;
    int n = len;
    while (n > 0 && *p == ' ') {
        p++;
        n--;
    }
    while (n > 0 && p[n - 1] == ' ') n--;
    memcpy(out, p, (size_t)n);
    out[n] = 0;
}

// A QSO as the replay has just read it back: the entry's date with its line's year, time, band, mode,
// call and exchanges.
void MakeExportQso(const char* entry, const char* year, ExportQso* q) {
    char text[EntryTextCapacity + 2];
    EntryField(entry, EntryDate, 6, text);
    if (!ExportSetDate(q, text, year)) ExportDateToday(q);  // a date no start can read
    EntryField(entry, EntryTime, 5, text);
    ExportSetTime(q, text);
    EntryField(entry, EntryBand, 3, text);
    q->bandKhz = ExportBandEdgeOfMhz(BandName[BandFromText(text)]);
    EntryField(entry, EntryMode, 2, text);
    int mode = strcmp(text, "CW") == 0 ? ModeCw : ModeSb;
    q->mode = mode == ModeCw ? ExportCw : ExportPhone;
    EntryField(entry, EntryCall, CallCapacity, q->call);
    EntryField(ReportOf(mode), 0, 4, q->sentReport);
    snprintf(q->rcvdReport, sizeof q->rcvdReport, "%s", q->sentReport);
    EntryField(entry, EntrySent, SentCapacity, q->sentExchange);
    EntryField(entry, EntryRcvd, RcvdCapacity, q->rcvdExchange);
    // The frequency the radio gave when the QSO was logged; 0 (the band's edge) when none is known.
    q->frequencyHz = QsoFrequencyOfEntry(entry);
}

// Adds the record of the QSO just read back, from its own line (a full table may not hold it); false
// when no memory is left.
static bool AddExportQso() {
    ExportQso* q = ExportListAdd(&QraExport);
    if (!q) return false;
    MakeExportQso(QraRecovery.lastEntry, QraRecovery.lastYear, q);
    return true;
}

/* ----------------------------------------------------------- reading back */

// Replays every line of an open log into the records; 0, or the error of a failed read.
static int ReplayForExport(TextFile* log) {
    char line[OldLineCut + 1];
    for (;;) {
        int n = FileReadLine(log, line, OldLineCut);
        if (n < 0) return FileError();
        int before = QraRecovery.replayed;
        ReplayOldLine(line, n);
        if (QraRecovery.replayed > before && !AddExportQso()) return ENOMEM;
    }
}

// Reads the log back for the exports, as a start reads it, changing no file.
int ReadLogForExport(const char** name) {
    MakeQraFileNames(QraStation.ownCall);
    TextFile log;
    int error = ExportOpenLog(&log, QraLogFile.logName, name);
    if (error) return error;
    ResetQraCounters();
    ClearEntries();
    if (QraLogTable.limit <= 0) QraLogTable.limit = LogSlots;
    QraRecovery.replayed = 0;
    QraRecovery.lastSent[0] = 0;
    char date[7], year[5];
    ReadDateText(date, year);  // a QSO line before any dated one is dated today, as at a start
    snprintf(QraRecovery.lineDate, sizeof QraRecovery.lineDate, "%s.%s", date, year);
    QraExport.count = 0;
    QraRecovery.readOnly = true;
    error = ReplayForExport(&log);
    QraRecovery.readOnly = false;
    FileClose(&log);
    return error;
}

/* --------------------------------------------------------------- writing */

// The final score as the summary gives it: the QSO points and the QRA points.
static uint64_t FinalScore() { return (uint64_t)QraGrandTotals.qsoPoints + QraGrandTotals.qraPoints; }

// Writes both files of the records read back.
static bool WriteExportLog(uint64_t score, bool print) {
    ExportLog log = {QraContestName, QraStation.ownCall, "qralog", ProgramVersion, score,
                     QraStation.mode == ModeCw ? ExportCw : ExportPhone, ExportNow(), QraExport.qsos,
                     QraExport.count};
    return ExportWriteFiles(log, QraStation.baseName, print);
}

// The quit's exports: the score is the summary's, taken before the log is read back.
void WriteExportFiles() {
    uint64_t score = FinalScore();
    const char* name;
    int error = ReadLogForExport(&name);
    if (error) {
        ExportNoteUnwritten(QraStation.baseName, error);
        return;
    }
    WriteExportLog(score, false);
}

// qralog --export.
int RunExport() {
    ReadSettings();
    if (!QraStation.ownCall[0]) {
        fprintf(stderr, "qralog: no log to export: ZOR.ini names no own call\n");
        return 2;
    }
    const char* name;
    int error = ReadLogForExport(&name);
    return ExportCommandResult("qralog", error, name, !error && WriteExportLog(FinalScore(), true));
}

}  // namespace qra
