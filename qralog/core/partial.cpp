// The partial check: worked stations that hold the typed call, the duplicate and the earlier
// QSO with it; Alt+D's list of a station's QSOs; the help panel.
#include "qralog/core/partial.h"

#include <string.h>

#include "console/console.h"
#include "platform/screen.h"
#include "qralog/core/entry.h"
#include "qralog/core/record.h"
#include "qralog/core/scoring.h"
#include "qralog/core/state.h"

namespace qra {

enum { PartialMax = 38, PartialRows = 19, EntryRow = 21 };

/* ------------------------------------------------------------- the area */

// Clears the partial-check area (columns 58-80, rows 2-20) to blue.
void ClearPartialArea() { OpenWindow(58, 2, 80, 20, 1, 7); }

// True when the typed call occurs inside the 8-character call part of a station.
static bool HoldsTyped(const QraWorkedStation& w, const char* typed, int len) {
    for (int start = 0; start + len <= 8; start++)
        if (memcmp(w.text + start, typed, (size_t)len) == 0) return true;
    return false;
}

// Writes the band text, time, sent number and received exchange of a QSO in memory.
static void WriteQsoDetails(const char* entry) {
    char text[24];
    memcpy(text, entry + 9, 3);       // band text
    text[3] = ' ';
    memcpy(text + 4, entry + 13, 5);  // time
    memcpy(text + 9, "  ", 2);
    memcpy(text + 11, entry + 32, 11);  // sent number, two spaces, received exchange (six characters)
    text[22] = 0;
    ScreenWriteText(text);
}

// The caption of the QSO lists.
static void WriteListCaption() {
    ScreenWriteText("Mc  UT     Sent  Rcvd");
    ScreenNewLine();
}

// True when a QSO in memory has the call part pad8 (its text is at least 43 characters).
static bool EntryHasCall(const char* entry, const char* pad8) {
    return strlen(entry) >= 43 && memcmp(entry + 19, pad8, 8) == 0;
}

/* ------------------------------------------------------ the partial check */

// The earlier QSO with the duplicate call on the current band, newest first, and " DUPE ".
static void ShowDupe(const char* pad8) {
    ScreenGotoXY(1, 2);
    ScreenTextColor(7);
    WriteListCaption();
    ScreenTextColor(15);
    for (int i = QraLogTable.count; i >= 1; i--) {
        const char* entry = QraLogTable.entries[i]->text;
        // An edited band text ("1,8") is compared by the band it stands for.
        if (!EntryHasCall(entry, pad8) || BandFromText(entry + 9) != QraStation.band) continue;
        WriteQsoDetails(entry);
        break;
    }
    ScreenWindow(48, EntryRow, 55, EntryRow);  // wider than the text: a write into a window's last cell scrolls it
    ScreenTextBackground(4);
    ScreenTextColor(14);
    ScreenWriteText(" DUPE ");
}

// Lists the worked stations whose call part holds the typed call; flags and shows a duplicate as the
// scoring would count it.
void PartialCheck() {
    OpenWindow(58, 2, 80, 20, 1, 7);
    QraEntry.dupe = false;
    char pad8[9];
    PadText(QraEntry.call, 8, pad8);
    int len = (int)strlen(QraEntry.call);
    int band = QraEntry.partialBand == 1 ? 1 : 2;
    int shown = 0;
    for (int i = 1; i <= QraWorkedTable.count && shown < PartialMax && len <= 8; i++) {
        const QraWorkedStation& w = QraWorkedTable.entries[i];
        if (!HoldsTyped(w, QraEntry.call, len)) continue;
        bool worked = w.text[9 + band] == '1';
        ScreenGotoXY(shown < PartialRows ? 2 : 14, shown % PartialRows + 1);
        ScreenTextColor(worked ? 12 : 7);
        ScreenWrite(w.text, 8);
        shown++;
    }
    // The mark follows the scoring, which compares the first 8 characters: also a call longer than 8
    // characters, or a station past the 38 listed, is a duplicate when its station is worked on the band.
    int pos;
    if (FindWorked(pad8, &pos) && QraWorkedTable.entries[pos].text[9 + band] == '1') QraEntry.dupe = true;
    if (!QraTour.markerShown) {
        if (QraEntry.dupe) ShowDupe(pad8);
        else OpenWindow(46, EntryRow, 54, EntryRow, 7, 1);
    }
    ScreenTextBackground(7);
    ScreenTextColor(1);
}

/* ------------------------------------------------------------------ Alt+D */

// Every QSO in memory with the typed call, on any band, oldest first.
void CheckCallList() {
    if (!QraEntry.call[0]) return;
    char pad8[9];
    PadText(QraEntry.call, 8, pad8);
    OpenWindow(58, 3, 80, 20, 1, 7);
    WriteListCaption();
    ScreenTextColor(15);
    for (int i = 1; i <= QraLogTable.count; i++) {
        const char* entry = QraLogTable.entries[i]->text;
        if (!EntryHasCall(entry, pad8)) continue;
        WriteQsoDetails(entry);
        ScreenNewLine();
    }
    ScreenTextBackground(7);
    ScreenTextColor(1);
    RestoreCursor();
}

/* ------------------------------------------------------------- help panel */

// The help lines, one per row of the panel.
static const char* const HelpLines[] = {
    "  Alt+F1/F2 NEW BAND",  "  Alt+B/V   NEW BAND", " Ctrl+F1/F2 NEW MODE",    "  Alt+D     Check Call",
    "  Alt+E     Edit LOG",  "  Alt+H     HELP On/Off", "  Alt+W     Clear QSO", "  Alt+Q/X   QUIT",
    "  Pg Up/Dwn Set SENT NR", " ENTER, F12 QSO in Log",
};

// Alt+H: shows the help panel (columns 57-80, rows 2-11) or hides it.
void ToggleHelp() {
    if (QraEntry.helpShown) {
        OpenWindow(57, 2, 80, 11, 1, 1);
        QraEntry.helpShown = false;
    } else {
        QraEntry.helpShown = true;
        OpenWindow(57, 2, 80, 11, 6, 15);
        int row = 1;
        for (const char* line : HelpLines) WriteAt(1, row++, 15, line);
    }
    ScreenTextBackground(7);
    ScreenTextColor(1);
    RestoreCursor();
}

}  // namespace qra
