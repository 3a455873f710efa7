// keylog's exports. The log on disk is read back the way the next start reads it, so the exports hold
// every QSO that start would find (duplicates included, each with the date and time of its own line),
// but nothing is written, moved or locked: the program may be running on the same log meanwhile.
#include "keylog/reports/export.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "console/version.h"
#include "keylog/core/state.h"
#include "keylog/core/tables.h"
#include "keylog/store/lists.h"
#include "keylog/store/logfile.h"
#include "keylog/store/qsofreq.h"
#include "keylog/store/station.h"
#include "platform/files.h"

ExportList KeylogExport;

enum { ExportLineMax = 78 };

/* ---------------------------------------------------------- one record */

// Copies text without its trailing spaces, cut to cap.
static void TrimmedText(const char* text, char* out, int cap) {
    int n = (int)strnlen(text, (size_t)cap);
    while (n > 0 && text[n - 1] == ' ') n--;
    memcpy(out, text, (size_t)n);
    out[n] = 0;
}

// The serial number of an exchange (the category digit first, the number after it); -1 when not numeric.
static int SerialOf(const char* exchange) {
    if (strlen(exchange) < 2) return -1;
    int v = 0;
    for (const char* p = exchange + 1; *p; p++) {
        if (*p < '0' || *p > '9') return -1;
        v = v * 10 + (*p - '0');
    }
    return v;
}

// The QSO as the replay has just read it back: its line's date and time, band, mode, call and exchanges
// (from the line itself: a full QsoTable may not hold it).
static void MakeExportQso(ExportQso* q) {
    char year[5] = "";
    if (strlen(LogStore.date) >= 11) memcpy(year, LogStore.date + 7, 4);
    year[4] = 0;
    char date[7];
    snprintf(date, sizeof date, "%.6s", LogStore.date);
    if (!ExportSetDate(q, date, year)) ExportDateToday(q);  // a line with no date of its own
    ExportSetTime(q, LogStore.time);
    char bandText[4];
    TrimmedText(BandText[LogStore.band >= 1 && LogStore.band <= BandCount ? LogStore.band : 1], bandText, 3);
    q->bandKhz = ExportBandEdgeOfMhz(bandText);
    q->mode = LogStore.mode == 1 || LogStore.mode == 3 ? ExportCw : ExportPhone;
    TrimmedText(LogStore.call, q->call, ExportCallMax);
    TrimmedText(Texts.sentText, q->sentExchange, ExportTextMax);
    TrimmedText(LogStore.rcvd, q->rcvdExchange, ExportTextMax);
    q->sentSerial = SerialOf(q->sentExchange);
    q->rcvdSerial = SerialOf(q->rcvdExchange);
    // The frequency the radio gave when the QSO was logged; 0 (the band's edge) when none is known.
    q->frequencyHz = QsoFrequencyOf(date, LogStore.mode, LogStore.band, LogStore.time, Texts.sentText);
}

/* ----------------------------------------------------------- reading back */

// Takes the contest name from the log's "Contest: " line.
static void TakeContestName(const char* line) {
    static const char label[] = "Contest: ";
    if (strncmp(line, label, sizeof label - 1) != 0) return;
    CutText(Station.contestName, (int)sizeof Station.contestName - 1, line + sizeof label - 1);
    int n = (int)strlen(Station.contestName);
    while (n > 0 && Station.contestName[n - 1] == ' ') Station.contestName[--n] = 0;
}

// Replays every line of an open log into the records; 0, or the error of a failed read.
static int ReplayForExport(TextFile* log) {
    char line[ExportLineMax + 1];
    bool named = false;
    for (;;) {
        int n = FileReadLine(log, line, ExportLineMax);
        if (n < 0) return FileError();
        int before = LogStore.replayed;
        ReplayLogLine(line, n);
        if (!named) TakeContestName(line);
        named = true;
        if (LogStore.replayed == before) continue;
        ExportQso* q = ExportListAdd(&KeylogExport);
        if (!q) return ENOMEM;
        MakeExportQso(q);
    }
}

// Reads the log back for the exports, as a start reads it, changing no file.
int ReadLogForExport(const char** name) {
    MakeLogBaseName(Station.ownCall);
    TextFile log;
    int error = ExportOpenLog(&log, LogStore.logName, name);
    if (error) return error;
    ResetCounters();
    QsoTableClear();
    if (QsoTable.limit <= 0) QsoTable.limit = QsoTableSlots;
    LogStore.replayed = 0;
    LogStore.date[0] = 0;
    KeylogExport.count = 0;
    LogStore.readOnly = true;
    error = ReplayForExport(&log);
    LogStore.readOnly = false;
    FileClose(&log);
    return error;
}

/* --------------------------------------------------------------- writing */

// Writes both files of the records read back.
static bool WriteExportLog(uint64_t score, bool print) {
    ExportLog log = {Station.contestName, Station.ownCall, "keylog", ProgramVersion, score,
                     Station.modeCode == 1 || Station.modeCode == 3 ? ExportCw : ExportPhone, ExportNow(),
                     KeylogExport.qsos, KeylogExport.count};
    return ExportWriteFiles(log, Tour.baseName, print);
}

// The quit's exports: the score is the summary's, taken before the log is read back.
void WriteExportFiles() {
    uint64_t score = Score.grand.points;
    const char* name;
    int error = ReadLogForExport(&name);
    if (error) {
        ExportNoteUnwritten(Tour.baseName, error);
        return;
    }
    WriteExportLog(score, false);
}

// keylog --export.
int RunExport() {
    if (FileExists("Points.lst")) LoadPoints();  // before the settings, as at a start; without it the built-in points
    LoadSettings();
    if (!Station.ownCall[0]) {
        fprintf(stderr, "keylog: no log to export: Vel_Brod.ini names no own call\n");
        return 2;
    }
    const char* name;
    int error = ReadLogForExport(&name);
    return ExportCommandResult("keylog", error, name, !error && WriteExportLog(Score.grand.points, true));
}
