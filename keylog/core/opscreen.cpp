// The operating screen: the banner, the fixed layout, the function-key bar, the last QSOs,
// the tour table and the entry cursor.
#include "keylog/core/opscreen.h"

#include <stdio.h>
#include <string.h>

#include "console/console.h"
#include "console/text.h"
#include "keylog/core/state.h"
#include "keylog/keyer/engine.h"
#include "keylog/keyer/keyer.h"
#include "platform/port.h"
#include "platform/screen.h"

enum { ColourBlack = 0, ColourBlue = 1, ColourCyan = 3, ColourLightGrey = 7, ColourLightCyan = 11, ColourWhite = 15 };

/* ------------------------------------------------------------------ banner */

// The banner screen of the start-up: the memory check and the reading messages follow on it.
void ShowBanner() {
    SpeakerOff();
    ResetScreen();
    ScreenTextBackground(ColourBlue);
    ScreenClear();
    WriteAt(58, 3, ColourCyan, "KEYLOG contest logger");
}

/* ------------------------------------------------------------- entry line */

// Makes the active entry field's window current, blue on light grey, with the cursor at its column.
void PlaceEntryCursor() {
    bool call = Entry.active != FieldRcvd;
    const char* text = call ? Entry.call : Entry.rcvd;
    int width = call ? 13 : 6;
    ScreenWindow(call ? 21 : 40, 21, call ? 33 : 45, 21);
    ScreenTextBackground(ColourLightGrey);
    ScreenTextColor(ColourBlue);
    int column = Entry.cursor;
    int end = (int)strlen(text) + 1;
    if (column > end) column = end;
    if (column > width) column = width;
    if (column < 1) column = 1;
    ScreenGotoXY(column, 1);
}

/* ------------------------------------------------------------- tour table */

// The line of tour t in the tour table: its number in 2, its QSOs in 5 and its points in 5.
void TourLineText(int t, char* out, size_t cap) {
    snprintf(out, cap, "%2d", t);
    AppendNumber(out, cap, Score.tour[t].qsos, 5);
    AppendNumber(out, cap, Score.tour[t].points, 5);
}

// The lines of tours 1 to the current one from column 42, rows 5-12: the newest on row 11. The window
// reaches column 56, so a line widened by a number too big for its column stays on its row.
static void DrawTourLines() {
    OpenWindow(42, 5, 56, 12, ColourBlue, ColourLightGrey);
    ScreenGotoXY(1, 7);
    int last = Tour.current < 1 ? 1 : Tour.current > TourMax ? TourMax : Tour.current;
    char text[32];
    for (int t = 1; t <= last; t++) {
        TourLineText(t, text, sizeof text);
        ScreenWrite(text, (int)strlen(text) < 14 ? (int)strlen(text) : 14);
        ScreenNewLine();
    }
}

// The total QSOs (4 wide) and points (6 wide) of the Sum row from column 29 of row 12, blue on light
// grey; the whole draw and every refresh put them in the same cells.
void DrawSumNumbers() {
    char text[32] = "";
    AppendNumber(text, sizeof text, Score.grand.qsos, 4);
    AppendNumber(text, sizeof text, Score.grand.points, 6);
    ScreenWindow(29, 12, 40, 12);
    ScreenTextBackground(ColourLightGrey);
    ScreenTextColor(ColourBlue);
    ScreenWrite(text, (int)strlen(text) < 11 ? (int)strlen(text) : 11);  // column 40 is the frame
}

// The tour table and the cleared rest of row 12.
void ShowTourTable() {
    DrawTourLines();
    OpenWindow(41, 12, 56, 12, ColourLightGrey, ColourBlue);
    PlaceEntryCursor();
}

/* ---------------------------------------------------------------- key bar */

// The function-key boxes: column of the box, key name, label.
static const struct {
    int column;
    const char* name;
    const char* label;
} KeyBoxes[] = {
    {9, "F1", "BCEM"},  {14, "F2", " NR"},   {19, "F3", " TU"},   {24, "F4", " DE"},
    {31, "F5", " STN"}, {36, "F6", "CL ?"},  {41, "F7", "NR ?"},  {46, "F8", " BFR"},
    {53, "F9", "BCEM"}, {58, "F10", "AUTO"}, {2, "Esc", "STOP"},
};

// The eleven function-key boxes of rows 23-25, cyan on black.
void DrawKeyBar() {
    for (auto& box : KeyBoxes) {
        OpenWindow(box.column, 23, box.column + 6, 25, ColourBlack, ColourCyan);
        DrawCaptionFrame(6);
        WriteAt(2, 1, ColourCyan, box.name);
        WriteAt(2, 2, ColourCyan, box.label);
    }
}

// True when box b (1-11, 11 the Esc box) is lit for the message being keyed.
static bool KeyBoxLit(int b) {
    if (b == 10 && Keyer.autoActive) return true;
    if (!Sending.keying) return false;
    if (b == 11) return true;  // Esc stops it
    return Sending.entry == b || (Sending.entry == 15 && (b == 5 || b == 2));
}

// Redraws the labels of the key bar (only the label cells change), then the cursor goes back.
void ShowSendingSign() {
    if (Station.modeCode != 1) return;
    for (int b = 1; b <= 11; b++) {
        int column = KeyBoxes[b - 1].column;
        ScreenWindow(column + 1, 24, column + 5, 24);
        ScreenTextBackground(ColourBlack);
        ScreenTextColor(KeyBoxLit(b) ? ColourWhite : ColourCyan);
        ScreenWriteText(KeyBoxes[b - 1].label);
    }
    PlaceEntryCursor();
}

// The CW status rows and the key bar: speed label, style box and the function keys.
static void DrawCwStatus() {
    OpenWindow(58, 21, 80, 25, ColourBlack, ColourCyan);
    char text[32];
    snprintf(text, sizeof text, "FuncKeys sender: %2s WpM", SpeedLabel(Station.speedIndex));
    WriteAt(1, 2, ColourCyan, text);
    OpenWindow(67, 23, 80, 25, ColourBlack, ColourWhite);
    DrawCaptionFrame(10);
    WriteAt(6, 3, ColourWhite, "PELK");
    DrawKeyBar();
}

/* ------------------------------------------------------- operating screen */

// The band, tour and log panels with their captions (screen coordinates).
static void DrawPanels() {
    ScreenWindow(1, 1, ScreenCols, ScreenRows);
    DrawPanelFrame(23, 2, 40, 13, ColourLightGrey);
    WriteAt(25, 3, ColourLightGrey, "Mc   QSOs  QSO");
    WriteAt(36, 4, ColourLightGrey, "pts");
    for (int b = 1; b <= BandCount; b++) WriteAt(25, 4 + b, ColourLightGrey, BandText[b]);
    DrawPanelFrame(40, 2, 57, 13, ColourLightGrey);
    WriteAt(41, 3, ColourLightGrey, "Typ QSOs  Pts");
    DrawPanelFrame(2, 13, 57, 22, ColourLightGrey);
    char caption[32];
    snprintf(caption, sizeof caption, "%s log:", Station.ownCall);
    WriteAt(4, 13, ColourLightGrey, caption);
    WriteAt(6, 14, ColourLightGrey, "N Band UT      Station      Sent  Rcvd  Points:");
}

// Draws the whole operating screen once after the set-up screens.
void DrawOperatingScreen() {
    char text[96];
    int mode = Station.modeCode >= 1 && Station.modeCode <= 4 ? Station.modeCode : 2;
    OpenWindow(1, 1, 80, 22, ColourBlue, ColourLightCyan);
    snprintf(text, sizeof text, " %s (%s)", Station.contestName, ModeText[mode]);
    ScreenWriteText(text);
    WriteAt(68, 1, ColourLightGrey, "Alt+H = HELP");

    OpenWindow(2, 2, 80, 22, ColourBlue, ColourLightGrey);
    if (Station.isOperating) {
        WriteAt(1, 1, ColourLightGrey, "10 min rate:");
        WriteAt(13, 2, ColourLightGrey, "QSOs/hour");
    }
    DrawPanels();
    DrawTourLines();

    OpenWindow(24, 12, 39, 12, ColourLightGrey, ColourBlue);
    ScreenWriteText(" Sum:");
    DrawSumNumbers();
    OpenWindow(41, 12, 56, 12, ColourLightGrey, ColourBlue);

    OpenWindow(1, 23, 80, 25, ColourBlack, ColourLightGrey);
    if (Station.modeCode == 1) DrawCwStatus();

    int band = Station.band >= 1 && Station.band <= BandCount ? Station.band : 1;
    OpenWindow(4, 21, 55, 21, ColourLightGrey, ColourBlue);
    snprintf(text, sizeof text, "    %s %02d:%02d%s", BandText[band], Tour.lastHour % 100, Tour.lastMinute % 100,
             Station.isOperating ? ":" : "");
    ScreenWriteText(text);
    PlaceEntryCursor();
}

/* -------------------------------------------------------------- last QSOs */

// Writes count characters of text from column from (1-based), fewer where the text ends.
static void WritePart(const char* text, int from, int count) {
    int len = (int)strlen(text);
    if (from > len) return;
    if (from - 1 + count > len) count = len - from + 1;
    ScreenWrite(text + from - 1, count);
}

// The last six kept QSOs, newest on row 20, in the columns of the caption and the entry line.
void ShowLastQsos() {
    OpenWindow(5, 15, 55, 20, ColourBlue, ColourLightGrey);
    int count = QsoTable.count;
    int first = count < 6 ? 1 : count - 5;
    for (int i = count; i < 6; i++) ScreenNewLine();
    for (int i = first; i <= count; i++) {
        const char* entry = QsoTable.entries[i] ? QsoTable.entries[i]->text : "";
        WritePart(entry, 7, 12);
        ScreenWriteText("   ");
        WritePart(entry, 19, 28);
        if (i < count) ScreenNewLine();
    }
    PlaceEntryCursor();
}
