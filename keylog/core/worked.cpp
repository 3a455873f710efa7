// The worked table and the duplicate and partial check.
#include "keylog/core/worked.h"

#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/state.h"
#include "platform/screen.h"

enum { WorkedFirstCapacity = 2000, PartialMax = 38 };

/* ------------------------------------------------------------- the table */

// Pads or cuts a call to the 8-character key.
void WorkedKey(const char* call, char key8[9]) { PadText(call, 8, key8); }

// Makes room for one more station: the table starts with 2000 and doubles, never dropping one.
static bool WorkedReserve() {
    if (Worked.count + 1 < Worked.capacity) return true;
    int capacity = Worked.capacity ? Worked.capacity * 2 : WorkedFirstCapacity + 1;
    WorkedStation* grown = (WorkedStation*)realloc(Worked.entries, sizeof(WorkedStation) * (size_t)capacity);
    if (!grown) return false;
    Worked.entries = grown;
    Worked.capacity = capacity;
    return true;
}

// Looks up a key by halving; pos is the place found or the place to insert.
bool FindWorked(const char* key8, int* pos) {
    if (Worked.count == 0 || memcmp(key8, Worked.entries[Worked.count].text, 8) > 0) {
        *pos = Worked.count + 1;
        return false;
    }
    int low = 1, high = Worked.count, middle = 1, order = 0;
    while (low <= high) {
        middle = (low + high) / 2;
        order = memcmp(key8, Worked.entries[middle].text, 8);
        if (order == 0) {
            *pos = middle;
            return true;
        }
        if (order < 0) high = middle - 1;
        else low = middle + 1;
    }
    *pos = order > 0 ? middle + 1 : middle;
    return false;
}

// Inserts the key with no band flags at pos; false when memory ran out.
bool InsertWorked(const char* key8, int pos) {
    if (!WorkedReserve()) return false;
    if (pos < 1) pos = 1;
    if (pos > Worked.count + 1) pos = Worked.count + 1;
    memmove(&Worked.entries[pos + 1], &Worked.entries[pos], sizeof(WorkedStation) * (size_t)(Worked.count - pos + 1));
    memcpy(Worked.entries[pos].text, key8, 8);
    memset(Worked.entries[pos].text + 8, ' ', 6);
    Worked.entries[pos].text[14] = 0;
    Worked.count++;
    return true;
}

// Empties the table (its memory is kept for the rebuild that follows).
void ClearWorked() { Worked.count = 0; }

// Clears every band flag.
void ClearWorkedFlags() {
    for (int i = 1; i <= Worked.count; i++) memset(Worked.entries[i].text + 8, ' ', 6);
}

/* --------------------------------------------------------------- screens */

// Clears the partial-check area to blue: rows 2-20, or 19-20 while the help panel is shown.
static void ClearPartialArea() {
    OpenWindow(58, Entry.helpShown ? 19 : 2, 80, 20, 1, 7);
}

// Clears the message area unless " NEW TOUR" stands there.
static void ClearMessageArea() {
    if (!Entry.newTourShown) OpenWindow(46, 21, 55, 21, 7, 1);
}

// True when the field's text occurs in the station's text starting in one of its first 7 characters.
static bool PartialMatch(const WorkedStation& w, const char* field, int len) {
    for (int start = 0; start < 7 && start + len <= 14; start++)
        if (memcmp(w.text + start, field, (size_t)len) == 0) return true;
    return false;
}

// Writes the earlier QSO with the duplicate call on this band, newest first.
static void ShowDupeDetails(const char* key8) {
    ScreenWindow(58, 19, 80, 20);
    ScreenTextBackground(1);
    ScreenTextColor(7);
    ScreenWriteText(" Mc  UT    Sent  Rcvd");
    ScreenNewLine();
    ScreenTextColor(15);
    for (int i = QsoTable.count; i >= 1; i--) {
        const char* e = QsoTable.entries[i]->text;
        if (memcmp(e + 19, key8, 8) != 0 || BandOfText(e + 9) != Station.band) continue;
        ScreenWrite(e + 8, 11);
        ScreenWrite(e + 32, 10);
        break;
    }
    ScreenWindow(46, 21, 52, 21);
    ScreenTextBackground(4);
    ScreenTextColor(14);
    ScreenWriteText(" DUPE ");
}

// Redraws the partial check and the duplicate marker for the call-sign field.
void CheckDupe() {
    Entry.dupe = false;
    ClearMessageArea();
    ClearPartialArea();
    int len = (int)strlen(Entry.call);
    char key8[9];
    WorkedKey(Entry.call, key8);
    if (len >= 2) {
        int shown = -1;
        for (int j = 1; j <= Worked.count && shown < PartialMax - 1; j++) {
            const WorkedStation& w = Worked.entries[j];
            if (len > 14 || !PartialMatch(w, Entry.call, len)) continue;
            int color = 7;
            if (w.text[8 + Station.band - 1] == '1') {
                color = 12;
                if (memcmp(w.text, key8, 8) == 0) Entry.dupe = true;
            }
            if (!Entry.helpShown) {
                shown++;
                int col = (shown / 19) * 12 + 59, row = (shown % 19) + 2;
                ScreenWindow(col, row, col + 8, row);
                ScreenTextColor(color);
                ScreenWrite(w.text, 8);
            }
            if (Entry.dupe) break;
        }
    }
    if (Entry.dupe) ShowDupeDetails(key8);
    ScreenTextBackground(7);
    ScreenTextColor(1);
    PlaceEntryCursor();
}

// Alt+D: every kept QSO with the typed call, in logging order.
void ListCall() {
    if (!Entry.call[0]) return;
    if (Entry.helpShown) {
        Entry.helpShown = false;
        OpenWindow(58, 1, 80, 1, 0, 7);
        OpenWindow(58, 2, 80, 2, 1, 7);
        ScreenWriteText(" ");
        ScreenWriteText(Entry.call);
    }
    char key8[9];
    WorkedKey(Entry.call, key8);
    OpenWindow(58, 3, 80, 20, 1, 7);
    ScreenWriteText("Mc  UT     Sent  Rcvd");
    ScreenNewLine();
    ScreenTextColor(15);
    for (int i = 1; i <= QsoTable.count; i++) {
        const char* e = QsoTable.entries[i]->text;
        if (memcmp(e + 19, key8, 8) != 0) continue;
        ScreenWrite(e + 9, 3);
        ScreenWriteText(" ");
        ScreenWrite(e + 13, 5);
        ScreenWriteText("  ");
        ScreenWrite(e + 32, 11);
        ScreenNewLine();
    }
    ScreenTextBackground(7);
    ScreenTextColor(1);
    PlaceEntryCursor();
}
