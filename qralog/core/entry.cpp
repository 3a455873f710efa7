// The entry line on row 21: the two fields, the 256-entry key table and the dispatch of the
// other keys.
#include "qralog/core/entry.h"

#include <stdio.h>
#include <string.h>

#include "console/console.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "qralog/core/clock.h"
#include "qralog/core/files.h"
#include "qralog/core/opscreen.h"
#include "qralog/core/partial.h"
#include "qralog/core/state.h"

namespace qra {

KeyHandler EntryKeyTable[256];

enum { EntryRow = 21, CallLeft = 21, CallRight = 33, RcvdLeft = 39, RcvdRight = 46, IdleWaitMs = 40 };

/* ---------------------------------------------------------------- fields */

// The text of the active field and its capacity.
static char* ActiveText(int* capacity) {
    bool call = QraEntry.active != FieldRcvd;
    if (capacity) *capacity = call ? CallCapacity : RcvdCapacity;
    return call ? QraEntry.call : QraEntry.rcvd;
}

// Length of the active field's text.
static int ActiveLength() { return (int)strlen(ActiveText(nullptr)); }

// Keeps the cursor inside its field: 1 to length + 1.
static void ClampCursor() {
    int end = ActiveLength() + 1;
    if (QraEntry.cursor > end) QraEntry.cursor = end;
    if (QraEntry.cursor < 1) QraEntry.cursor = 1;
}

// Makes the active field's window current, blue on light grey, with the cursor at its position.
void RestoreCursor() {
    bool call = QraEntry.active != FieldRcvd;
    ScreenWindow(call ? CallLeft : RcvdLeft, EntryRow, call ? CallRight : RcvdRight, EntryRow);
    ScreenTextBackground(7);
    ScreenTextColor(1);
    ClampCursor();
    ScreenGotoXY(QraEntry.cursor, 1);
}

// Writes a field's text padded to its capacity (the window's last cell, the cursor's, stays untouched).
static void DrawField(int left, int right, const char* text, int capacity) {
    ScreenWindow(left, EntryRow, right, EntryRow);
    ScreenTextBackground(7);
    ScreenTextColor(1);
    char shown[16];
    snprintf(shown, sizeof shown, "%-*.*s", capacity, capacity, text);
    ScreenWriteText(shown);
}

// Redraws the call field window.
void DrawCallField() { DrawField(CallLeft, CallRight, QraEntry.call, CallCapacity); }

// Redraws the received field window.
void DrawRcvdField() { DrawField(RcvdLeft, RcvdRight, QraEntry.rcvd, RcvdCapacity); }

// Makes a field active with the cursor after its last character, redrawn.
static void GoToField(int field, bool cursorAtEnd) {
    QraEntry.active = field;
    if (field == FieldCall) DrawCallField();
    else DrawRcvdField();
    QraEntry.cursor = cursorAtEnd ? ActiveLength() + 1 : 1;
    RestoreCursor();
}

// Inserts a character at the cursor; a full text drops its last character.
static void InsertAtCursor(char* text, int capacity, char c) {
    int len = (int)strlen(text);
    int at = QraEntry.cursor - 1;
    if (at > len) at = len;
    if (at < 0) at = 0;
    if (len == capacity) len--;
    memmove(text + at + 1, text + at, (size_t)(len - at));
    text[at] = c;
    text[len + 1] = 0;
}

// Deletes the character at a 1-based position; nothing behind the last character.
static void DeleteAt(char* text, int position) {
    int len = (int)strlen(text);
    if (position < 1 || position > len) return;
    memmove(text + position - 1, text + position, (size_t)(len - position + 1));
}

// After the call changed by a deletion: the partial check, or an empty area for fewer than two characters.
static void RecheckAfterDelete() {
    if (strlen(QraEntry.call) >= 2) PartialCheck();
    else ClearPartialArea();
}

/* --------------------------------------------------------- key handlers */

// A character typed into the call field.
static void TypeIntoCall() {
    if (QraEntry.active != FieldCall || strlen(QraEntry.call) >= CallCapacity) return;
    ClampCursor();
    InsertAtCursor(QraEntry.call, CallCapacity, (char)QraEntry.lastKey);
    if (strlen(QraEntry.call) > 1) PartialCheck();
    QraEntry.cursor++;
    DrawCallField();
    RestoreCursor();
}

// "A"-"Z": into the call field only.
static void LetterKey() { TypeIntoCall(); }

// "/", "0"-"9" and "?": into either field.
static void DigitKey() {
    if (QraEntry.active == FieldCall) {
        TypeIntoCall();
        return;
    }
    if (QraEntry.cursor > RcvdCapacity) return;
    ClampCursor();
    InsertAtCursor(QraEntry.rcvd, RcvdCapacity, (char)QraEntry.lastKey);
    QraEntry.cursor++;
    DrawRcvdField();
    RestoreCursor();
}

// Backspace: deletes left of the cursor; at the start of the received field goes to the call.
static void BackspaceKey() {
    ClampCursor();
    if (QraEntry.active == FieldCall) {
        if (QraEntry.cursor <= 1) return;
        QraEntry.cursor--;
        DeleteAt(QraEntry.call, QraEntry.cursor);
        RecheckAfterDelete();
        DrawCallField();
        RestoreCursor();
        return;
    }
    if (QraEntry.cursor <= 1) {
        GoToField(FieldCall, true);
        return;
    }
    QraEntry.cursor--;
    DeleteAt(QraEntry.rcvd, QraEntry.cursor);
    DrawRcvdField();
    RestoreCursor();
}

// Tab and space: the other field (leaving the call, its abbreviation is looked up).
static void SwitchField() {
    if (QraEntry.active == FieldCall) {
        ExpandAbbreviation();
        GoToField(FieldRcvd, true);
    } else {
        GoToField(FieldCall, true);
    }
}

// Fills EntryKeyTable, one row per key.
void BuildKeyTable() {
    for (auto& h : EntryKeyTable) h = nullptr;
    EntryKeyTable[8] = BackspaceKey;                                 // Backspace
    EntryKeyTable[9] = SwitchField;                                  // Tab
    EntryKeyTable[32] = SwitchField;                                 // space
    for (int c = '/'; c <= '9'; c++) EntryKeyTable[c] = DigitKey;   // "/" and "0"-"9"
    EntryKeyTable[63] = DigitKey;                                    // ?
    for (int c = 'A'; c <= 'Z'; c++) EntryKeyTable[c] = LetterKey;  // "A"-"Z"
}

/* ------------------------------------------------------- entry operations */

// 2 x (received field not empty) + (call field not empty).
int EntryState() { return 2 * (QraEntry.rcvd[0] ? 1 : 0) + (QraEntry.call[0] ? 1 : 0); }

// True for a call of more than 3 characters with a letter and a digit or "?"; otherwise "CALL?".
bool IsValidCall() {
    if (strlen(QraEntry.call) <= 3) return false;
    bool letter = false, digit = false;
    for (const char* p = QraEntry.call; *p; p++) {
        if ((*p >= '0' && *p <= '9') || *p == '?') digit = true;
        if (*p >= 'A' && *p <= 'Z') letter = true;
    }
    if (letter && digit) return true;
    ScreenWindow(1, 1, ScreenCols, ScreenRows);
    ScreenTextBackground(7);
    ScreenTextColor(1);
    ScreenGotoXY(46, EntryRow);
    ScreenWriteText("CALL?");
    RestoreCursor();
    return false;
}

// Copies a call from a list into the call field as the keys would have typed it: a-z made upper
// case, only "A"-"Z", "0"-"9", "/" and "?" kept, at most 12 characters.
static void CopyCallCharacters(const char* from, char to[CallCapacity + 1]) {
    int n = 0;
    for (const char* p = from; *p && n < CallCapacity; p++) {
        char c = *p >= 'a' && *p <= 'z' ? (char)(*p - 32) : *p;
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '?') to[n++] = c;
    }
    to[n] = 0;
}

// Replaces the call by the station-list call whose key is its first three characters.
void ExpandAbbreviation() {
    char key[4];
    snprintf(key, sizeof key, "%.3s", QraEntry.call);
    if (!key[0]) return;  // an empty key (a list line without a digit) never matches
    int low = 1, high = QraStationList.count;
    while (low <= high) {
        int middle = (low + high) / 2;
        int order = strcmp(key, QraStationList.key[middle]);
        if (order == 0) {
            CopyCallCharacters(QraStationList.call[middle], QraEntry.call);
            DrawCallField();
            PartialCheck();
            RestoreCursor();
            return;
        }
        if (order < 0) high = middle - 1;
        else low = middle + 1;
    }
}

// Enter: by the entry state, to the other field or (both filled, a valid call) log the QSO.
void EnterKey() {
    int callLength = (int)strlen(QraEntry.call);
    switch (EntryState()) {
        case 1:
            if (callLength <= 3) ExpandAbbreviation();
            GoToField(FieldRcvd, true);
            break;
        case 2: GoToField(FieldCall, false); break;
        case 3:
            if (callLength <= 3) ExpandAbbreviation();
            if (IsValidCall()) QraLoop.request = RequestLog;
            break;
        default: break;
    }
}

// F12: as Enter, but never expanding an abbreviation.
void F12Key() {
    switch (EntryState()) {
        case 1: GoToField(FieldRcvd, true); break;
        case 2: GoToField(FieldCall, true); break;
        case 3:
            if (IsValidCall()) QraLoop.request = RequestLog;
            break;
        default: break;
    }
}

/* ---------------------------------------------------- single-byte keys */

// Esc: empties the active field.
static void EscapeKey() {
    QraEntry.cursor = 1;
    if (QraEntry.active == FieldRcvd) {
        QraEntry.rcvd[0] = 0;
        DrawRcvdField();
        RestoreCursor();
        return;
    }
    QraEntry.call[0] = 0;
    ClearPartialArea();
    if (!QraTour.markerShown) OpenWindow(46, EntryRow, 55, EntryRow, 7, 1);
    OpenWindow(CallLeft, EntryRow, CallRight, EntryRow, 7, 1);
    RestoreCursor();
}

// Dispatches the codes outside the key table.
static void DispatchPlain(int code) {
    switch (code) {
        case 27: EscapeKey(); break;  // Esc
        case 13: EnterKey(); break;   // Enter
        case 39:                      // '
            GoToField(FieldCall, true);
            break;
        default: break;
    }
}

/* ------------------------------------------------------- extended keys */

// Del: deletes the character under the cursor in the active field.
static void DeleteKey() {
    ClampCursor();
    DeleteAt(ActiveText(nullptr), QraEntry.cursor);
    if (QraEntry.active == FieldCall) {
        RecheckAfterDelete();
        DrawCallField();
    } else {
        DrawRcvdField();
    }
}

// The other band (1 becomes 2, any other 1), shown with the scores.
static void ToggleBand() {
    QraStation.band = QraStation.band == 1 ? 2 : 1;
    ShowBand();
}

// The other mode (CW becomes SB, any other CW), shown.
static void ToggleMode() {
    QraStation.mode = QraStation.mode == ModeCw ? ModeSb : ModeCw;
    ShowMode();
}

// Dispatches an extended key by its scan code.
static void DispatchExtended(int scan) {
    int length = ActiveLength();
    switch (scan) {
        case 16:                          // Alt+Q
        case 45: QuitDialog(); break;     // Alt+X
        case 17: QraLoop.request = RequestDrop; break;  // Alt+W
        case 18:                                        // Alt+E
        case 38:                                        // Alt+L (where a menu bar takes Alt+E)
            if (QraLogTable.count < 1) break;
            EditLog();
            ReadQraDate();  // a rewrite may leave the date text of the last QSO it read back
            ShowBand();
            break;
        case 32: CheckCallList(); break;  // Alt+D
        case 35:                          // Alt+H
        case 34: ToggleHelp(); break;     // Alt+G (where a menu bar takes Alt+H)
        case 47:                          // Alt+V
        case 48:                          // Alt+B
        case 104:                         // Alt+F1
        case 105: ToggleBand(); break;    // Alt+F2
        case 50:                          // Alt+M
        case 94:                          // Ctrl+F1
        case 95: ToggleMode(); break;     // Ctrl+F2
        case 71: QraEntry.cursor = 1; break;  // Home
        case 73: ShowSentNumber(+1); break;   // PgUp
        case 75:                              // Left
            if (QraEntry.cursor > 1) QraEntry.cursor--;
            break;
        case 77:  // Right
            if (QraEntry.cursor <= length) QraEntry.cursor++;
            break;
        case 79: QraEntry.cursor = length + 1; break;  // End
        case 81:                                        // PgDn
            if (QraStation.sentNumber > 1) ShowSentNumber(-1);
            break;
        case 83: DeleteKey(); break;  // Del
        case 134: F12Key(); break;    // F12
        default: break;
    }
    RestoreCursor();
}

/* ---------------------------------------------------------- the dispatch */

// Keys were dropped unseen (typed while the terminal was too small for the screen): the entry in
// hand is given up whole, so no QSO with some of its keys missing can be logged.
static bool GiveUpBlindEntry() {
    if (!KeyTakeDroppedBlind()) return false;
    QraLoop.request = RequestDrop;
    return true;
}

// Reads one key and carries out its effect. The clock ticks before every key, so a QSO typed
// ahead is stamped with the time it is logged at, and every 40 ms while no key is waiting.
void DispatchKey() {
    for (;;) {
        ClockTick();
        if (KeyPressed()) break;
        if (GiveUpBlindEntry()) return;
        KeyWait(ClockIdleWaitMs(IdleWaitMs));
    }
    if (GiveUpBlindEntry()) return;
    int code = KeyRead();
    if (code >= 'a' && code <= 'z') code -= 32;
    QraEntry.lastKey = code;
    if (code == 8 || code == 9 || code == 32 || (code >= 47 && code <= 90)) {
        if (EntryKeyTable[code]) EntryKeyTable[code]();
        return;
    }
    if (code == 0) DispatchExtended(KeyRead());
    else DispatchPlain(code);
}

}  // namespace qra
