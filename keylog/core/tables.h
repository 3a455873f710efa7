// The contest's constant tables and the two fixed-column layouts of a QSO:
// the in-memory LogEntry and the line of the log file.
#pragma once
#include <stdint.h>

/* ------------------------------------------------------------------ bands */

enum { BandCount = 6, TourMax = 12, QsoTableSlots = 6200 };

// Display text of a band (3 characters, "7  " for 7 MHz), by BandIndex 1-6.
extern const char* const BandText[BandCount + 1];
// File-name text of a band ("1_8", "7"), by BandIndex.
extern const char* const BandFileText[BandCount + 1];
// Mode text ("CW" or "SB") by ModeCode 1-4.
extern const char* const ModeText[5];

// The band a text stands for, by the aliases; 1 when none matches.
int BandOfText(const char* text);
// True when a text begins with a band alias (a band, not the fallback of band 1).
bool IsBandText(const char* text);

/* ------------------------------------------------------------------ texts */

// Points by the received category digit 1-9 (index 0 unused).
extern uint8_t PointsTable[10];

// The texts that make up the QSO in hand.
struct QsoTexts {
    char dateText[7];    // "FEB.27"
    char yearText[5];    // "2026"
    char hourText[3];    // "07"
    char minuteText[3];  // "45"
    char sentText[6];    // category digit and sent number, e.g. "1007"
};
extern QsoTexts Texts;

// The band-change number: counts the QSOs that came on another band than the one before.
struct BandChangeState {
    int counter;   // -1 until the first band change; kept wide so it never wraps
    int lastBand;  // the band of the last QSO, or 7 for none
};
extern BandChangeState BandChange;

// Builds the sent text: the category digit and the number (two digits at least, padded to three), cut to 5.
void MakeSentText(char category, int number, char out[6]);
// Normalises a typed received text to its 5 stored characters.
void NormaliseRcvd(const char* typed, char out[6]);
// The band-change text of a QSO on band: two spaces, or the stepped counter in two characters.
void MakeBandChangeText(int band, char out[3]);
// The year text of a year: a 19xx year becomes 20xx.
void MakeYearText(int year, char out[5]);

/* ----------------------------------------------------------------- layouts */

// One QSO in memory: a 56-byte block holding the LogEntry text, the QSO's own year and its own mode.
struct QsoBlock {
    char text[50];  // the LogEntry, 45 or 46 characters (an edited row is cut here, its points blank)
    char year[5];   // the year the QSO was logged in ("2026"), so a rewrite keeps it; "" when unknown
    uint8_t mode;   // the ModeCode the QSO was made in, so a rewrite keeps it
};
static_assert(sizeof(QsoBlock) == 56, "a QSO block is 56 bytes");

// The fields of one QSO as both layouts take them.
struct QsoFields {
    const char* dateText;        // 6
    const char* yearText;        // 4
    int band;                    // BandIndex
    const char* bandChangeText;  // 2
    int mode;                    // ModeCode
    const char* hourText;        // 2
    const char* minuteText;      // 2
    const char* call;            // up to 12, padded
    const char* sentText;        // up to 5, padded
    const char* rcvdText;        // 5, normalised
    const char* pointsText;      // 1-2
};

// Builds the LogEntry text (45 or 46 characters).
void MakeLogEntry(const QsoFields& q, char out[55]);
// Builds the log line (63 or 64 characters).
void MakeLogLine(const QsoFields& q, char out[65]);
// Copies text padded with spaces (and cut) to exactly width characters, NUL-terminated.
void PadText(const char* text, int width, char* out);
// Copies text cut to at most cap characters, NUL-terminated (out holds cap + 1 bytes).
void CutText(char* out, int cap, const char* text);

/* ------------------------------------------------------------ the QSO log */

// The logged QSOs in logging order, and the limit the memory check set.
struct QsoTableState {
    QsoBlock* entries[QsoTableSlots + 1];  // 1-based; each a separate block
    int count;                             // QsoCount
    int limit;                             // QsoLimit, never above QsoTableSlots
    int missing;                           // QSOs on disk that are not in the table (limit or memory)
};
extern QsoTableState QsoTable;

// A pair of running totals (32-bit, so long contests never wrap).
struct Totals {
    uint32_t qsos, points;
};
struct ScoreState {
    Totals band[BandCount + 1];  // BandTotals by BandIndex
    Totals tour[TourMax + 1];    // TourTotals by tour 1-12
    Totals grand;                // GrandTotals
};
extern ScoreState Score;

// Adds a QSO block to the table with its mode and its year (four digits, or anything else for a QSO
// of an unknown year); false when the limit is reached or no memory is left.
bool QsoTableAdd(const char* entryText, int mode, const char* year = "");
// The year of a kept QSO: its own, or the current YearText when it has none.
const char* QsoYearText(const QsoBlock* b);
// Frees the last QSO block.
void QsoTableDropLast();
// Frees every block.
void QsoTableClear();
