// The pieces both formats share: bands, frequencies, ASCII-only texts and the contest's name.
#include "formats/record.h"

#include <stdio.h>
#include <string.h>

// The bands the programs log on: name in MHz, lower and upper edge (the widest of the three IARU
// regions), name in metres.
static const struct {
    const char* mhz;
    int edgeKhz, topKhz;
    const char* metres;
} ExportBands[] = {
    {"1.8", 1800, 2000, "160m"},   {"3.5", 3500, 4000, "80m"},    {"7", 7000, 7300, "40m"},
    {"14", 14000, 14350, "20m"},   {"21", 21000, 21450, "15m"},   {"28", 28000, 29700, "10m"},
};

// Clears a record.
void ExportQsoClear(ExportQso* q) {
    memset(q, 0, sizeof *q);
    q->mode = ExportCw;
    q->sentSerial = q->rcvdSerial = -1;
}

// The band edge of a name in MHz.
int ExportBandEdgeOfMhz(const char* mhz) {
    for (const auto& b : ExportBands)
        if (strcmp(b.mhz, mhz) == 0) return b.edgeKhz;
    return 0;
}

// The band in metres by its edge.
const char* ExportBandMetres(int bandKhz) {
    for (const auto& b : ExportBands)
        if (b.edgeKhz == bandKhz) return b.metres;
    return "";
}

// The QSO's own frequency when it lies within its band (a hand-edited side file may say anything).
uint64_t ExportKnownFrequencyHz(const ExportQso& q) {
    for (const auto& b : ExportBands)
        if (b.edgeKhz == q.bandKhz)
            return q.frequencyHz >= (uint64_t)b.edgeKhz * 1000u && q.frequencyHz <= (uint64_t)b.topKhz * 1000u
                       ? q.frequencyHz
                       : 0;
    return 0;
}

// The QSO's own frequency, or the band's edge while none is known.
uint64_t ExportFrequencyHz(const ExportQso& q) {
    uint64_t hz = ExportKnownFrequencyHz(q);
    return hz ? hz : (uint64_t)q.bandKhz * 1000u;
}

// Copies a text as printable ASCII: a byte from a hand-edited file that is not is written "?".
void ExportAsciiText(const char* text, char* out, int cap) {
    int n = 0;
    for (; text[n] && n < cap; n++) {
        unsigned char c = (unsigned char)text[n];
        out[n] = c >= 32 && c < 127 ? (char)c : '?';
    }
    out[n] = 0;
}

// The CONTEST value of a name.
void ExportContestId(const char* name, char* out, int cap) {
    int n = 0;
    bool gap = false;
    for (const char* p = name; *p && n < cap; p++) {
        char c = *p >= 'a' && *p <= 'z' ? (char)(*p - 'a' + 'A') : *p;
        bool kept = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!kept) {
            gap = n > 0;
            continue;
        }
        if (gap && n < cap - 1) out[n++] = '-';
        gap = false;
        out[n++] = c;
    }
    out[n] = 0;
}

// The month of an abbreviation.
int ExportMonthOf(const char* text) {
    static const char months[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
    if (strlen(text) < 3) return 0;
    for (int m = 0; m < 12; m++)
        if (strncmp(months + 3 * m, text, 3) == 0) return m + 1;
    return 0;
}

// The value of n digits at text; -1 when one is no digit.
static int ExportDigits(const char* text, int n) {
    int v = 0;
    for (int i = 0; i < n; i++) {
        if (text[i] < '0' || text[i] > '9') return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

// The date of a date text and a year text.
bool ExportSetDate(ExportQso* q, const char* dateText, const char* yearText) {
    if (strlen(dateText) < 6 || strlen(yearText) < 4 || dateText[3] != '.') return false;
    int month = ExportMonthOf(dateText), day = ExportDigits(dateText + 4, 2), year = ExportDigits(yearText, 4);
    if (month == 0 || day < 1 || day > 31 || year < 0) return false;
    q->year = year;
    q->month = month;
    q->day = day;
    return true;
}

// The time of a time text.
bool ExportSetTime(ExportQso* q, const char* timeText) {
    if (strlen(timeText) < 5) return false;
    int hour = ExportDigits(timeText, 2), minute = ExportDigits(timeText + 3, 2);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return false;
    q->hour = hour;
    q->minute = minute;
    return true;
}
