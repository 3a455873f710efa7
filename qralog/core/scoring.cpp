// The contest rules: the worked table, QSO and QRA points, the counters and the tours.
#include "qralog/core/scoring.h"

#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "platform/screen.h"
#include "qralog/core/entry.h"
#include "qralog/core/record.h"
#include "qralog/core/state.h"

namespace qra {

enum { CwPoints = 6, SbPoints = 3, QraPoints = 10, QraPoints3M = 20, FlagBase = 9 };

/* -------------------------------------------------------- the worked table */

// Makes room for one more station: 2000 at first, then twice as many, never dropping one.
static bool ReserveWorked() {
    if (QraWorkedTable.count + 1 < QraWorkedTable.capacity) return true;
    int capacity = QraWorkedTable.capacity ? QraWorkedTable.capacity * 2 : WorkedFirstCapacity + 1;
    void* grown = realloc(QraWorkedTable.entries, sizeof(QraWorkedStation) * (size_t)capacity);
    if (!grown) return false;
    QraWorkedTable.entries = (QraWorkedStation*)grown;
    QraWorkedTable.capacity = capacity;
    return true;
}

// Looks a call part up by halving; pos gets its place or the place to insert it.
bool FindWorked(const char* key8, int* pos) {
    int n = QraWorkedTable.count;
    if (n == 0 || memcmp(key8, QraWorkedTable.entries[n].text, 8) > 0) {
        *pos = n + 1;
        return false;
    }
    int low = 1, high = n;
    while (low <= high) {
        int middle = (low + high) / 2;
        int order = memcmp(key8, QraWorkedTable.entries[middle].text, 8);
        if (order == 0) {
            *pos = middle;
            return true;
        }
        if (order < 0) high = middle - 1;
        else low = middle + 1;
    }
    *pos = low;
    return false;
}

// Puts a new station with no band flags at its place; false when no memory is left for it.
static bool InsertWorked(const char* key8, int pos) {
    if (!ReserveWorked()) return false;
    QraWorkedStation* e = QraWorkedTable.entries;
    memmove(&e[pos + 1], &e[pos], sizeof(QraWorkedStation) * (size_t)(QraWorkedTable.count - pos + 1));
    memcpy(e[pos].text, key8, 8);
    memset(e[pos].text + 8, ' ', 6);
    e[pos].text[14] = 0;
    QraWorkedTable.count++;
    return true;
}

/* ---------------------------------------------------------------- scoring */

// The totals of the current tour (the tour number never leaves 1-8).
static QraTourTotal& CurrentTour() {
    int t = QraTour.current < 1 ? 1 : QraTour.current > TourMax ? TourMax : QraTour.current;
    return QraTourTotals[t];
}

// Adds one QSO to the band's, the current tour's and the grand totals.
void CountQso(int band) {
    QraBandTotals[band].qsos++;
    CurrentTour().qsos++;
    QraGrandTotals.qsos++;
}

// Scores a QSO against the worked table: QRA points for a new station, QSO points by mode.
char ScoreQso(const char* call, int band, int mode, char qraText[3]) {
    char key8[9];
    PadText(call, 8, key8);
    qraText[0] = 0;
    int pos;
    bool found = FindWorked(key8, &pos);
    if (found) {
        qraText[0] = ' ';
        qraText[1] = 0;
        if (QraWorkedTable.entries[pos].text[FlagBase + band] == '1') {
            QraEntry.dupe = true;
            return '-';
        }
    } else {
        uint32_t qra = strstr(key8, "3M") ? QraPoints3M : QraPoints;
        qraText[0] = qra == QraPoints3M ? '2' : '1';
        qraText[1] = '0';
        qraText[2] = 0;
        QraBandTotals[band].qraPoints += qra;
        CurrentTour().points += qra;
        QraGrandTotals.qraPoints += qra;
        // Without memory for the station its flags cannot be kept; its points still count.
        if (InsertWorked(key8, pos)) found = true;
    }
    if (found) QraWorkedTable.entries[pos].text[FlagBase + band] = '1';
    uint32_t points = mode == ModeCw ? CwPoints : SbPoints;
    QraBandTotals[band].qsoPoints += points;
    CurrentTour().points += points;
    QraGrandTotals.qsoPoints += points;
    return mode == ModeCw ? '6' : '3';
}

/* ------------------------------------------------------------------ tours */

// A new tour: the band flags cleared, " TOUR" shown when announced, the tour stepped when it scored.
void StartTour(bool announce) {
    for (int i = 1; i <= QraWorkedTable.count; i++) memset(QraWorkedTable.entries[i].text + 8, ' ', 6);
    if (announce) {
        QraTour.markerShown = true;
        OpenWindow(49, 21, 55, 21, 4, 15);
        ScreenWriteText(" TOUR");
        ScreenTextBackground(7);
        ScreenTextColor(1);
        RestoreCursor();
    }
    if (CurrentTour().points > 0 && QraTour.current < TourMax) QraTour.current++;
}

// The quarter of the hour of a minute; minutes outside 0-59 lie in none of the four.
static int QuarterOf(int minute) { return minute >= 0 && minute <= 59 ? minute / 15 : -1; }

// True when minute lies in another quarter hour than last.
bool IsNewQuarter(int minute, int last) {
    switch (QuarterOf(minute)) {
        case 0: return last > 14;
        case 1: return last < 15 || last > 29;
        case 2: return last < 30 || last > 44;
        case 3: return last < 45;
        default: return false;
    }
}

// Zeroes every counter and empties the worked table; tour 1.
void ResetQraCounters() {
    memset(QraBandTotals, 0, sizeof QraBandTotals);
    memset(QraTourTotals, 0, sizeof QraTourTotals);
    memset(&QraGrandTotals, 0, sizeof QraGrandTotals);
    QraWorkedTable.count = 0;
    QraTour.current = 1;
}

}  // namespace qra
