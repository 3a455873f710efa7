// The QSO record: band and mode tables, the QraLogEntry text and the log line, the
// in-memory log and the file names.
#include "qralog/core/record.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "console/text.h"
#include "platform/memory.h"
#include "qralog/core/state.h"

namespace qra {

const char* const BandName[3] = {"", "1.8", "3.5"};
const char* const ModeName[3] = {"", "CW", "SB"};

/* ------------------------------------------------------------------ texts */

// The band of a text: "1," or "1." at its start is band 1, everything else band 2.
int BandFromText(const char* text) {
    return text[0] == '1' && (text[1] == ',' || text[1] == '.') ? 1 : 2;
}

// True when a text begins with a band as a word.
bool IsBandWord(const char* text) {
    bool band = (text[0] == '1' && text[2] == '8') || (text[0] == '3' && text[2] == '5');
    return band && (text[1] == '.' || text[1] == ',') && (text[3] == 0 || text[3] == ' ');
}

// The report of a mode in the log line.
const char* ReportOf(int mode) { return mode == ModeCw ? "599 " : "59  "; }

// Copies text padded with spaces (and cut) to exactly width characters.
void PadText(const char* text, int width, char* out) {
    int n = (int)strnlen(text, (size_t)width);
    memcpy(out, text, (size_t)n);
    memset(out + n, ' ', (size_t)(width - n));
    out[width] = 0;
}

// The received exchange as it is logged, 7 characters.
void NormaliseRcvd(const char* typed, char out[8]) {
    char text[16];
    snprintf(text, sizeof text, "%.7s", typed);
    const char* slash = strchr(text, '/');
    int len = (int)strlen(text);
    const char* front = "";
    if (slash) {
        int at = (int)(slash - text) + 1;
        front = at == 1 ? "000" : at == 2 ? "00" : at == 3 ? "0" : "";
    } else if (len == 1 && text[0] != '?') {
        front = "00";
    } else if (len == 2) {
        front = "0";
    }
    char joined[24];
    snprintf(joined, sizeof joined, "%s%s", front, text);
    PadText(joined, RcvdCapacity, out);
}

/* ---------------------------------------------------------------- layouts */

// One column of a layout: a field of the QSO, or a fixed text.
enum FieldPart { PartFixed, PartDate, PartYear, PartBand, PartMode, PartTime, PartCall, PartReport, PartSent,
                 PartRcvd, PartPoints };
struct LayoutColumn {
    FieldPart part;
    int width;
    const char* fixed;  // the text of a PartFixed column
};

// The QraLogEntry: date, mode, band, time, call, sent, received and points, 48 characters.
static const LayoutColumn EntryLayout[] = {
    {PartDate, 6, nullptr}, {PartMode, 2, nullptr}, {PartFixed, 1, " "},  {PartBand, 3, nullptr},
    {PartFixed, 1, " "},    {PartTime, 5, nullptr}, {PartFixed, 1, " "},  {PartCall, 12, nullptr},
    {PartFixed, 1, " "},    {PartSent, 3, nullptr}, {PartFixed, 2, "  "}, {PartRcvd, 7, nullptr},
    {PartFixed, 3, "   "},  {PartPoints, 1, nullptr},
};

// The log line: date.year, band, mode, time, call, reports and numbers, points in column 66.
static const LayoutColumn LineLayout[] = {
    {PartDate, 6, nullptr},   {PartFixed, 1, "."},     {PartYear, 4, nullptr},  {PartFixed, 2, "  "},
    {PartBand, 3, nullptr},   {PartFixed, 2, "  "},    {PartMode, 2, nullptr},  {PartFixed, 2, "  "},
    {PartTime, 5, nullptr},   {PartFixed, 2, "  "},    {PartCall, 12, nullptr}, {PartFixed, 1, " "},
    {PartReport, 4, nullptr}, {PartSent, 3, nullptr},  {PartFixed, 1, " "},     {PartReport, 4, nullptr},
    {PartRcvd, 7, nullptr},   {PartFixed, 4, "    "},  {PartPoints, 1, nullptr},
};

// The text of one column of a QSO.
static const char* PartText(const QsoFields& q, const LayoutColumn& c, char points[2]) {
    switch (c.part) {
        case PartFixed: return c.fixed;
        case PartDate: return q.dateText;
        case PartYear: return q.yearText;
        case PartBand: return q.bandText;
        case PartMode: return q.modeText;
        case PartTime: return q.timeText;
        case PartCall: return q.call;
        case PartReport: return ReportOf(q.mode);
        case PartSent: return q.sentText;
        case PartRcvd: return q.rcvd;
        case PartPoints:
            points[0] = q.points;
            points[1] = 0;
            return points;
    }
    return "";
}

// Lays a QSO out column by column, each text cut or padded with spaces to its width.
static void MakeLayout(const QsoFields& q, const LayoutColumn* layout, int columns, char* out) {
    int at = 0;
    char points[2];
    for (int i = 0; i < columns; i++) {
        PadText(PartText(q, layout[i], points), layout[i].width, out + at);
        at += layout[i].width;
    }
    out[at] = 0;
}

// Builds the 48-character QraLogEntry text.
void MakeEntryText(const QsoFields& q, char out[56]) {
    MakeLayout(q, EntryLayout, (int)(sizeof EntryLayout / sizeof EntryLayout[0]), out);
}

// Builds the 66-character log line.
void MakeLogLine(const QsoFields& q, char out[67]) {
    MakeLayout(q, LineLayout, (int)(sizeof LineLayout / sizeof LineLayout[0]), out);
}

/* ---------------------------------------------------------- the QSO log */

// Adds a QraLogEntry while the in-memory log has room; otherwise the QSO is in the file only.
bool StoreEntry(const char* text, const char* year) {
    int limit = QraLogTable.limit < LogSlots ? QraLogTable.limit : LogSlots;
    QraLogEntry* block = nullptr;
    if (QraLogTable.count < limit && MemoryLargestBlock() > sizeof(QraLogEntry))
        block = (QraLogEntry*)malloc(sizeof(QraLogEntry));
    if (!block) {
        QraLogTable.missing++;
        return false;
    }
    snprintf(block->text, sizeof block->text, "%.*s", (int)EntryTextCapacity, text);
    bool digits = strlen(year) >= 4;
    for (int i = 0; i < 4 && digits; i++) digits = year[i] >= '0' && year[i] <= '9';
    snprintf(block->year, sizeof block->year, "%.*s", digits ? 4 : 0, year);
    QraLogTable.entries[++QraLogTable.count] = block;
    return true;
}

// The year of a QSO in memory: its own, or the current one for a QSO whose year is not known.
const char* EntryYearText(const QraLogEntry* entry) { return entry->year[0] ? entry->year : QraTexts.yearText; }

// Frees every block of the in-memory log.
void ClearEntries() {
    for (int i = 1; i <= QraLogTable.count; i++) {
        free(QraLogTable.entries[i]);
        QraLogTable.entries[i] = nullptr;
    }
    QraLogTable.count = 0;
    QraLogTable.missing = 0;
}

/* ------------------------------------------------------------ file names */

// Builds the base name and the names of the log files from the own call.
void MakeQraFileNames(const char* ownCall) {
    BaseNameOf(ownCall, CallCapacity, QraStation.baseName);
    const char* base = QraStation.baseName;
    snprintf(QraLogFile.logName, sizeof QraLogFile.logName, "%s.all", base);
    snprintf(QraLogFile.backupName, sizeof QraLogFile.backupName, "%s.bak", base);
    snprintf(QraLogFile.summaryName, sizeof QraLogFile.summaryName, "%s.sum", base);
    snprintf(QraLogFile.russianName, sizeof QraLogFile.russianName, "%s.rus", base);
    snprintf(QraLogFile.deletedName, sizeof QraLogFile.deletedName, "%s.del", base);
}

}  // namespace qra
