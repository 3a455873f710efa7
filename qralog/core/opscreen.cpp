// The operating screen: the fixed layout drawn once, and its live cells (scores, tours,
// the last QSOs, band and mode on the entry line).
#include "qralog/core/opscreen.h"

#include <stdio.h>
#include <string.h>

#include "console/console.h"
#include "console/text.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "qralog/core/entry.h"
#include "qralog/core/record.h"
#include "qralog/core/scoring.h"
#include "qralog/core/state.h"

namespace qra {

enum { Black = 0, Blue = 1, Cyan = 3, LightGrey = 7, LightCyan = 11, EntryRow = 21, LastQsoRows = 6 };

// The author line of the footer.
static const char AuthorLine[] = "qralog for Linux";

/* ------------------------------------------------------------------ panels */

// Writes a text at a screen position in light grey on blue (the full screen is the window).
static void WriteOnMainArea(int column, int row, const char* text) {
    ScreenWindow(1, 1, ScreenCols, ScreenRows);
    ScreenTextBackground(Blue);
    WriteAt(column, row, LightGrey, text);
}

// The band, tour and log panels with their captions.
static void DrawPanels() {
    ScreenWindow(1, 1, ScreenCols, ScreenRows);
    ScreenTextBackground(Blue);
    DrawPanelFrame(23, 2, 40, 13, LightGrey);
    WriteOnMainArea(29, 3, "QSOs   QSO");
    WriteOnMainArea(36, 4, "pts");
    WriteOnMainArea(25, 5, BandName[1]);
    WriteOnMainArea(25, 6, BandName[2]);

    DrawPanelFrame(40, 2, 54, 13, LightGrey);
    WriteOnMainArea(41, 3, "Typ QSOs Pts ");
    for (int t = 1; t <= TourMax; t++) {
        char number[4];
        snprintf(number, sizeof number, "%d", t);
        WriteOnMainArea(42, t + 3, number);
    }

    DrawPanelFrame(2, 13, 57, 22, LightGrey);
    char caption[32];
    snprintf(caption, sizeof caption, "%s log:", QraStation.ownCall);
    WriteOnMainArea(4, 13, caption);
    WriteOnMainArea(5, 14, "Mc Band UT      Station      Sent  Rcvd    Pts");
}

// The cell of tour t from column 45: its QSOs in 3 and its points in 5.
static void WriteTourCell(int t) {
    char text[32] = "";
    AppendNumber(text, sizeof text, QraTourTotals[t].qsos, 3);
    AppendNumber(text, sizeof text, QraTourTotals[t].points, 5);
    WriteOnMainArea(45, t + 3, text);
}

// The cells of tours 1 to the current one (at most 8): QSOs in 3 and points in 5 from column 45.
void ShowTourCells() {
    int last = QraTour.current < 1 ? 1 : QraTour.current > TourMax ? TourMax : QraTour.current;
    for (int t = 1; t <= last; t++) WriteTourCell(t);
}

// Writes a total right-aligned in 6, ending in column 38 of row, blue on light grey.
static void WriteTotalCell(int row, unsigned long long value) {
    char text[32] = "";
    AppendNumber(text, sizeof text, value, 6);
    int len = (int)strlen(text) < 7 ? (int)strlen(text) : 7;
    ScreenWindow(39 - len, row, 39, row);  // column 39 stays unwritten: the window does not scroll
    ScreenTextBackground(LightGrey);
    ScreenTextColor(Blue);
    ScreenWrite(text, len);
}

// The QSO points on row 11, the QRA points on row 12 and the grand total from column 49 of row 12:
// the whole draw and every refresh put each counter in the same cells, in the same width.
static void ShowTotalCells() {
    WriteTotalCell(11, QraGrandTotals.qsoPoints);
    WriteTotalCell(12, QraGrandTotals.qraPoints);
    char text[32] = "";
    AppendNumber(text, sizeof text, (unsigned long long)QraGrandTotals.qsoPoints + QraGrandTotals.qraPoints, 4);
    ScreenWindow(49, 12, 56, 12);
    ScreenWrite(text, (int)strlen(text) < 5 ? (int)strlen(text) : 5);  // column 54 is the frame
}

/* -------------------------------------------------------- operating screen */

// Draws the whole operating screen once, at the end of the start-up.
void DrawOperatingScreen() {
    char text[64];
    OpenWindow(2, 2, 80, 22, Blue, LightGrey);
    ScreenWriteText("Last 10 min:");
    WriteAt(13, 2, LightGrey, "QSOs/hour");
    DrawPanels();
    ShowTourCells();

    OpenWindow(24, 11, 39, 12, LightGrey, Blue);
    ScreenWriteText(" QSO-pts:");
    ScreenNewLine();
    ScreenWriteText(" QRA-pts:");
    OpenWindow(41, 12, 53, 12, LightGrey, Blue);
    ScreenWriteText(" Total:");
    ShowTotalCells();

    OpenWindow(31, 1, 80, 1, Black, LightCyan);
    ScreenWriteText("ZOR NEMIGA CONTEST");

    OpenWindow(50, 24, 80, 24, Black, Cyan);
    OpenWindow(2, 23, 80, 25, Black, Cyan);
    WriteAt(62, 1, Cyan, AuthorLine);

    WallTime now;
    ClockNow(&now);
    int hour = now.hour >= 0 && now.hour <= 23 ? now.hour : 0;
    snprintf(QraTexts.hourText, sizeof QraTexts.hourText, "%02d", hour);
    if (hour != QraTour.lastHour) StartTour(true);

    int band = QraStation.band == 1 ? 1 : 2;
    int mode = QraStation.mode == ModeCw ? ModeCw : ModeSb;
    OpenWindow(4, EntryRow, 55, EntryRow, LightGrey, Blue);
    snprintf(text, sizeof text, " %s %s %s:  :", ModeName[mode], BandName[band], QraTexts.hourText);
    ScreenWriteText(text);
    RestoreCursor();
}

/* ------------------------------------------------------------ score cells */

// The band cells, the current tour's cell and the totals.
void ShowScores() {
    char text[48];
    ScreenWindow(29, 5, 39, 13);
    for (int b = 1; b <= BandCount; b++) {
        bool current = b == QraStation.band;
        ScreenTextBackground(current ? LightGrey : Blue);
        ScreenTextColor(current ? Blue : LightGrey);
        text[0] = 0;
        AppendNumber(text, sizeof text, QraBandTotals[b].qsos, 4);
        AppendNumber(text, sizeof text, QraBandTotals[b].qsoPoints, 6);
        snprintf(text + strlen(text), sizeof text - strlen(text), "%*s", 11, "");
        ScreenGotoXY(1, b);
        ScreenWrite(text, 11);
    }
    int t = QraTour.current;
    if (t >= 1 && t <= TourMax) WriteTourCell(t);
    ShowTotalCells();
    RestoreCursor();
}

/* -------------------------------------------------------------- last QSOs */

// Writes the characters from..to (1-based) of a text, as far as it goes.
static void WritePart(const char* text, int from, int to) {
    int len = (int)strlen(text);
    if (to > len) to = len;
    if (from <= to) ScreenWrite(text + from - 1, to - from + 1);
}

// The six newest QSOs in memory, oldest first, the newest on row 20.
void ShowLastQsos() {
    OpenWindow(5, 15, 54, 20, Blue, LightGrey);
    int n = QraLogTable.count;
    int first = n < LastQsoRows ? 1 : n - LastQsoRows + 1;
    for (int i = n; i < LastQsoRows; i++) ScreenNewLine();
    for (int i = first; i <= n; i++) {
        const char* entry = QraLogTable.entries[i]->text;
        WritePart(entry, 7, 18);
        ScreenWriteText("   ");
        WritePart(entry, 19, 50);
        if (i < n) ScreenNewLine();
    }
    RestoreCursor();
}

/* ------------------------------------------------------ band and mode */

// Writes a text on the entry line at a column, blue on light grey.
static void WriteOnEntryRow(int left, int right, const char* text) {
    OpenWindow(left, EntryRow, right, EntryRow, LightGrey, Blue);
    ScreenWriteText(text);
}

// The band name on the entry line and the scores (the current band's cells marked); a redraw.
void ShowBand() {
    ShowScores();
    WriteOnEntryRow(8, 11, BandName[QraStation.band == 1 ? 1 : 2]);
    QraLoop.request = RequestRedraw;
    RestoreCursor();
}

// The mode name on the entry line; a redraw.
void ShowMode() {
    WriteOnEntryRow(5, 7, ModeName[QraStation.mode == ModeCw ? ModeCw : ModeSb]);
    QraLoop.request = RequestRedraw;
    RestoreCursor();
}

}  // namespace qra
