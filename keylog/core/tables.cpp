// The contest tables and the QSO layouts.
#include "keylog/core/tables.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

const char* const BandText[BandCount + 1] = {"", "1.8", "3.5", "7  ", "14 ", "21 ", "28 "};
const char* const BandFileText[BandCount + 1] = {"", "1_8", "3_5", "7", "14", "21", "28"};
const char* const ModeText[5] = {"", "CW", "SB", "CW", "SB"};

uint8_t PointsTable[10] = {0, 1, 2, 3, 4, 0, 0, 0, 0, 0};
QsoTexts Texts = {"", "2000", "", "", "1000"};
BandChangeState BandChange = {-1, 1};
QsoTableState QsoTable = {{}, 0, QsoTableSlots, 0};
ScoreState Score;

/* ------------------------------------------------------------------ bands */

// The band aliases, tried in this order; the first that starts the text wins.
static const struct {
    const char* alias;
    int band;
} BandAliases[] = {
    {"1.", 1}, {"16", 1}, {"18", 1}, {"19", 1}, {"3.", 2}, {"35", 2}, {"36", 2}, {"37", 2}, {"80", 2},
    {"7", 3},  {"40", 3}, {"70", 3}, {"14", 4}, {"20", 4}, {"21", 5}, {"15", 5}, {"28", 6}, {"10", 6},
};

// The band a text stands for, or 0 when it begins with none of the aliases.
static int KnownBandOfText(const char* text) {
    char head[4] = {};
    strncpy(head, text, 3);
    for (auto& a : BandAliases)
        if (strncmp(head, a.alias, strlen(a.alias)) == 0) return a.band;
    return 0;
}

// The band a text stands for (its first three characters are what count).
int BandOfText(const char* text) {
    int band = KnownBandOfText(text);
    return band ? band : 1;
}

// True when a text begins with a band alias: a band, not the fallback of band 1.
bool IsBandText(const char* text) { return KnownBandOfText(text) != 0; }

/* ------------------------------------------------------------------ texts */

// Copies text cut to at most cap characters, NUL-terminated.
void CutText(char* out, int cap, const char* text) {
    int n = (int)strnlen(text, (size_t)cap);
    memcpy(out, text, (size_t)n);
    out[n] = 0;
}

// Copies text padded with spaces (and cut) to exactly width characters.
void PadText(const char* text, int width, char* out) {
    int n = (int)strlen(text);
    if (n > width) n = width;
    memcpy(out, text, (size_t)n);
    memset(out + n, ' ', (size_t)(width - n));
    out[width] = 0;
}

// The sent text: category digit, the number with leading zeros to three digits, cut to 5.
void MakeSentText(char category, int number, char out[6]) {
    char buf[24];
    snprintf(buf, sizeof buf, "%c%03d", category, number < 0 ? 0 : number);
    CutText(out, 5, buf);
}

// Normalises the typed received text to five characters.
void NormaliseRcvd(const char* typed, char out[6]) {
    int n = (int)strlen(typed);
    char buf[6];
    switch (n) {
        case 0: snprintf(buf, sizeof buf, "     "); break;
        case 1:
            if (typed[0] == '?') snprintf(buf, sizeof buf, "?    ");
            else snprintf(buf, sizeof buf, "100%c ", typed[0]);
            break;
        case 2: snprintf(buf, sizeof buf, "%c00%c ", typed[0], typed[1]); break;
        case 3: snprintf(buf, sizeof buf, "%c0%c%c ", typed[0], typed[1], typed[2]); break;
        case 4: snprintf(buf, sizeof buf, "%.4s ", typed); break;
        default: snprintf(buf, sizeof buf, "%.5s", typed); break;
    }
    memcpy(out, buf, 6);
}

// The band-change text: two spaces on the same band, else the stepped counter (first two digits from 100).
void MakeBandChangeText(int band, char out[3]) {
    if (band == BandChange.lastBand) {
        snprintf(out, 3, "  ");
        return;
    }
    BandChange.counter++;
    BandChange.lastBand = band;
    char buf[16];
    snprintf(buf, sizeof buf, "%2d", BandChange.counter);
    memcpy(out, buf, 2);
    out[2] = 0;
}

// The year text: a 19xx year becomes 20xx.
void MakeYearText(int year, char out[5]) {
    char buf[16];
    snprintf(buf, sizeof buf, "%d", year);
    if (buf[0] == '1' && strlen(buf) == 4) {
        buf[0] = '2';
        buf[1] = '0';
    }
    CutText(out, 4, buf);
}

/* ---------------------------------------------------------------- layouts */

// What a column of a layout holds.
enum LayoutPart { PartText, PartDate, PartYear, PartBand, PartBandChange, PartMode, PartHour, PartMinute,
                  PartCall, PartSent, PartRcvd, PartPoints };

// One column of a layout: a field of the QSO (or a fixed text) in a width; padded fields always fill it.
struct LayoutColumn {
    LayoutPart part;
    int width;
    bool padded;
    const char* text;  // for PartText
};

// The LogEntry: date, band change, band, time, call, sent, received, points.
static const LayoutColumn EntryLayout[] = {
    {PartDate, 6, false, nullptr},   {PartBandChange, 2, false, nullptr}, {PartText, 1, false, " "},
    {PartBand, 3, false, nullptr},   {PartText, 1, false, " "},           {PartHour, 2, false, nullptr},
    {PartText, 1, false, ":"},       {PartMinute, 2, false, nullptr},     {PartText, 1, false, " "},
    {PartCall, 12, true, nullptr},   {PartText, 1, false, " "},           {PartSent, 5, true, nullptr},
    {PartText, 1, false, " "},       {PartRcvd, 5, false, nullptr},       {PartText, 1, false, " "},
    {PartPoints, 2, false, nullptr},
};

// The log line: date.year, band, band change, mode, time, call, sent, received, points.
static const LayoutColumn LineLayout[] = {
    {PartDate, 6, false, nullptr},   {PartText, 1, false, "."},           {PartYear, 4, false, nullptr},
    {PartText, 2, false, "  "},      {PartBand, 3, false, nullptr},       {PartText, 2, false, "  "},
    {PartBandChange, 2, false, nullptr}, {PartText, 2, false, "  "},      {PartMode, 2, false, nullptr},
    {PartText, 2, false, "  "},      {PartHour, 2, false, nullptr},       {PartText, 1, false, ":"},
    {PartMinute, 2, false, nullptr}, {PartText, 2, false, "  "},          {PartCall, 12, true, nullptr},
    {PartText, 1, false, " "},       {PartSent, 5, true, nullptr},        {PartText, 2, false, "  "},
    {PartRcvd, 5, false, nullptr},   {PartText, 4, false, "    "},        {PartPoints, 2, false, nullptr},
};

// The text a layout column takes from the QSO.
static const char* PartOf(const QsoFields& q, const LayoutColumn& c) {
    switch (c.part) {
        case PartText: return c.text;
        case PartDate: return q.dateText;
        case PartYear: return q.yearText;
        case PartBand: return BandText[q.band];
        case PartBandChange: return q.bandChangeText;
        case PartMode: return ModeText[q.mode];
        case PartHour: return q.hourText;
        case PartMinute: return q.minuteText;
        case PartCall: return q.call;
        case PartSent: return q.sentText;
        case PartRcvd: return q.rcvdText;
        case PartPoints: return q.pointsText;
    }
    return "";
}

// Lays the QSO out column by column: each field cut to its width, padded ones filled with spaces.
static void MakeLayout(const QsoFields& q, const LayoutColumn* layout, int columns, char* out) {
    int at = 0;
    for (int i = 0; i < columns; i++) {
        const LayoutColumn& c = layout[i];
        const char* text = PartOf(q, c);
        int n = (int)strnlen(text, (size_t)c.width);
        memcpy(out + at, text, (size_t)n);
        at += n;
        if (c.padded) {
            memset(out + at, ' ', (size_t)(c.width - n));
            at += c.width - n;
        }
    }
    out[at] = 0;
}

// Builds the LogEntry text (45 or 46 characters).
void MakeLogEntry(const QsoFields& q, char out[55]) {
    MakeLayout(q, EntryLayout, (int)(sizeof EntryLayout / sizeof EntryLayout[0]), out);
}

// Builds the log line (63 or 64 characters).
void MakeLogLine(const QsoFields& q, char out[65]) {
    MakeLayout(q, LineLayout, (int)(sizeof LineLayout / sizeof LineLayout[0]), out);
}

/* ------------------------------------------------------------ the QSO log */

// Adds a block for a QSO; false when the limit is reached or memory runs out.
bool QsoTableAdd(const char* entryText, int mode, const char* year) {
    if (QsoTable.count >= QsoTable.limit || QsoTable.count >= QsoTableSlots) return false;
    QsoBlock* b = (QsoBlock*)malloc(sizeof(QsoBlock));
    if (!b) return false;
    CutText(b->text, (int)sizeof b->text - 1, entryText);
    bool digits = strlen(year) >= 4;
    for (int i = 0; i < 4 && digits; i++) digits = year[i] >= '0' && year[i] <= '9';
    CutText(b->year, digits ? 4 : 0, year);
    b->mode = (uint8_t)mode;
    QsoTable.entries[++QsoTable.count] = b;
    return true;
}

// The year of a kept QSO: its own, or the current one for a QSO whose year is not known.
const char* QsoYearText(const QsoBlock* b) { return b->year[0] ? b->year : Texts.yearText; }

// Frees the last block.
void QsoTableDropLast() {
    if (QsoTable.count == 0) return;
    free(QsoTable.entries[QsoTable.count]);
    QsoTable.entries[QsoTable.count--] = nullptr;
}

// Frees every block.
void QsoTableClear() {
    while (QsoTable.count > 0) QsoTableDropLast();
}
