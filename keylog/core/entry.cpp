// The entry line: two fields, a 256-entry key table and the dispatch of every other key.
#include "keylog/core/entry.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "keylog/core/clock.h"
#include "keylog/core/logging.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/radio.h"
#include "keylog/core/state.h"
#include "keylog/core/worked.h"
#include "keylog/keyer/keyer.h"
#include "keylog/reports/quit.h"
#include "keylog/store/editor.h"
#include "keylog/store/lists.h"
#include "keylog/voice/voice.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/rig.h"
#include "platform/screen.h"

KeyAction EntryKeyTable[256];

enum { CallCapacity = 12, RcvdCapacity = 5 };

/* ---------------------------------------------------------------- fields */

// The text of the active field and its capacity.
static char* ActiveText(int* capacity) {
    if (capacity) *capacity = Entry.active == FieldCall ? CallCapacity : RcvdCapacity;
    return Entry.active == FieldCall ? Entry.call : Entry.rcvd;
}

// Keeps the cursor inside its field: 1 to length + 1.
static void ClampCursor() {
    int len = (int)strlen(ActiveText(nullptr));
    if (Entry.cursor > len + 1) Entry.cursor = len + 1;
    if (Entry.cursor < 1) Entry.cursor = 1;
}

// Draws a field's text in its window (blue on light grey), clearing the rest of it.
static void DrawField(int left, int right, const char* text) {
    ScreenWindow(left, 21, right, 21);
    ScreenTextBackground(7);
    ScreenTextColor(1);
    ScreenWriteText(text);
    ScreenClearEol();
    PlaceEntryCursor();
}

// Redraws the call-sign field window.
void DrawCallField() { DrawField(21, 33, Entry.call); }

// Redraws the received-number field window.
void DrawRcvdField() { DrawField(40, 45, Entry.rcvd); }

// Redraws the active field.
static void DrawActiveField() {
    if (Entry.active == FieldCall) DrawCallField();
    else DrawRcvdField();
}

// Makes a field active with the cursor after its text.
void ActivateField(int field) {
    Entry.active = field;
    Entry.cursor = (int)strlen(ActiveText(nullptr)) + 1;
    DrawActiveField();
}

// Inserts a character at the cursor; a full field drops its last character.
static void InsertAtCursor(char* text, int capacity, char c) {
    int len = (int)strlen(text);
    int at = Entry.cursor - 1;
    if (at > len) at = len;
    if (len == capacity) len--;
    memmove(text + at + 1, text + at, (size_t)(len - at));
    text[at] = c;
    text[len + 1] = 0;
    Entry.cursor = at + 2;
}

// Deletes the character at a 1-based column; nothing past the end.
static void DeleteAt(char* text, int column) {
    int len = (int)strlen(text);
    if (column < 1 || column > len) return;
    memmove(text + column - 1, text + column, (size_t)(len - column + 1));
}

/* ------------------------------------------------------ key-table actions */

// A letter or "/": typed into the call-sign field only.
static void TypeCallChar(int code) {
    if (Entry.active != FieldCall || Entry.cursor >= 13) return;
    ClampCursor();
    InsertAtCursor(Entry.call, CallCapacity, (char)code);
    if (strlen(Entry.call) >= 2) CheckDupe();
    DrawCallField();
}

// A digit or "?": into either field.
static void TypeDigit(int code) {
    if (Entry.active == FieldCall) {
        TypeCallChar(code);
        return;
    }
    if (Entry.cursor >= 6) return;
    ClampCursor();
    InsertAtCursor(Entry.rcvd, RcvdCapacity, (char)code);
    DrawRcvdField();
}

// The key code being run, for the actions that need it.
static int KeyCode;

// Letters and "/".
static void KeyCallChar() { TypeCallChar(KeyCode); }

// Digits and "?".
static void KeyDigit() { TypeDigit(KeyCode); }

// Backspace: erase left of the cursor; at column 1 the time editor (call field) or the call field.
static void KeyEraseLeft() {
    ClampCursor();
    if (Entry.active == FieldCall) {
        if (Entry.cursor > 1) {
            Entry.cursor--;
            DeleteAt(Entry.call, Entry.cursor);
            CheckDupe();
            DrawCallField();
        } else if (Station.modeCode == 3 || Station.modeCode == 4) {
            Entry.timeEditAsked = true;
        }
        return;
    }
    if (Entry.cursor > 1) {
        Entry.cursor--;
        DeleteAt(Entry.rcvd, Entry.cursor);
        DrawRcvdField();
    } else {
        ActivateField(FieldCall);
    }
}

// Tab and space: the other field (a short code is expanded on the way out of the call field).
static void KeySwitchField() {
    if (Entry.active == FieldCall) {
        int len = (int)strlen(Entry.call);
        if (len >= 1 && len <= 3) ExpandAbbreviation();
        ActivateField(FieldRcvd);
    } else {
        ActivateField(FieldCall);
    }
}

// Ctrl+S: the sidetone on or off.
static void KeyToggleSound() { Keyer.soundOn = !Keyer.soundOn; }

// Esc while keying: stop the message.
static void KeyStopSending() { Keyer.stopSending = true; }

// Keys that only queue a request for after the message being keyed.
static void QueueEnter() { Keyer.queued = 20; }
static void QueuePlus() { Keyer.queued = 11; }
static void QueueMinus() { Keyer.queued = 12; }
static void QueueBackslash() { Keyer.queued = 13; }
static void QueueQuote() { Keyer.queued = 14; }

// Fills EntryKeyTable, one row per key.
void BuildKeyTable() {
    for (auto& a : EntryKeyTable) a = nullptr;
    EntryKeyTable[8] = KeyEraseLeft;      // Backspace
    EntryKeyTable[9] = KeySwitchField;    // Tab
    EntryKeyTable[13] = QueueEnter;       // Enter
    EntryKeyTable[19] = KeyToggleSound;   // Ctrl+S
    EntryKeyTable[27] = KeyStopSending;   // Esc
    EntryKeyTable[32] = KeySwitchField;   // space
    EntryKeyTable[34] = QueueQuote;       // double quote
    EntryKeyTable[43] = QueuePlus;        // +
    EntryKeyTable[44] = QueueQuote;       // ,
    EntryKeyTable[45] = QueueMinus;       // -
    EntryKeyTable[47] = KeyCallChar;      // /
    for (int c = '0'; c <= '9'; c++) EntryKeyTable[c] = KeyDigit;
    EntryKeyTable[61] = QueuePlus;        // =
    EntryKeyTable[63] = KeyDigit;         // ?
    for (int c = 'A'; c <= 'Z'; c++) EntryKeyTable[c] = KeyCallChar;
    EntryKeyTable[92] = QueueBackslash;   // backslash
    EntryKeyTable[95] = QueueMinus;       // _
    EntryKeyTable[124] = QueueBackslash;  // vertical bar
}

// Runs the table action of a code.
void RunKeyAction(int code) {
    if (code < 0 || code > 255 || !EntryKeyTable[code]) return;
    KeyCode = code;
    EntryKeyTable[code]();
}

/* ------------------------------------------------------- entry operations */

// The entry state 0-7.
int ComputeEntryState() {
    return 4 * (Entry.cqMode ? 1 : 0) + 2 * (Entry.rcvd[0] ? 1 : 0) + (Entry.call[0] ? 1 : 0);
}

// True when the call holds at least one letter and one digit or "?"; else "CALL?".
bool CheckCall() {
    bool letter = false, digit = false;
    for (const char* p = Entry.call; *p; p++) {
        if ((*p >= '0' && *p <= '9') || *p == '?') digit = true;
        else if (*p >= 'A' && *p <= 'Z') letter = true;
    }
    if (letter && digit) return true;
    OpenWindow(46, 21, 55, 21, 7, 4);
    ScreenWriteText("CALL?");
    ScreenTextBackground(7);
    ScreenTextColor(1);
    PlaceEntryCursor();
    return false;
}

// Replaces a short code in the call-sign field by the station list's call for it.
void ExpandAbbreviation() {
    int low = 1, high = StationList.count;
    while (low <= high) {
        int middle = (low + high) / 2;
        int order = strcmp(Entry.call, StationList.code[middle]);
        if (order == 0) {
            snprintf(Entry.call, sizeof Entry.call, "%s", StationList.call[middle]);
            Entry.cursor = (int)strlen(Entry.call) + 1;
            DrawCallField();
            CheckDupe();
            return;
        }
        if (order < 0) high = middle - 1;
        else low = middle + 1;
    }
}

// Sets CqMode; its indicator is shown only in style DRAV.
void SetCqMode(bool on) {
    Entry.cqMode = on;
    if (Keyer.dravStyle) {
        ScreenWindow(69, 24, 75, 24);
        ScreenTextBackground(0);
        ScreenTextColor(7);
        ScreenWriteText(on ? "\"BCEM\"" : "Search");
    }
    ScreenTextBackground(7);
    ScreenTextColor(1);
    PlaceEntryCursor();
}

// Makes band the current band, shown on the entry line, and asks for a redraw.
void SetBand(int band) {
    Station.band = band;
    ScreenWindow(8, 21, 11, 21);
    ScreenTextBackground(7);
    ScreenTextColor(1);
    ScreenWriteText(BandText[Station.band]);
    PlaceEntryCursor();
    Loop.request = RequestRedraw;
}

// Steps the band (6 follows 1 going down, 1 follows 6 going up), asks for a redraw and tunes the radio.
void ChangeBand(int direction) {
    if (direction < 0) SetBand(Station.band == 1 ? BandCount : Station.band - 1);
    else SetBand(Station.band == BandCount ? 1 : Station.band + 1);
    TuneRadioToBand(Station.band);
}

/* ---------------------------------------------------- single-byte keys */

// Esc: empties the active field (and the call's partial check and message).
static void EscapeField() {
    if (Entry.active == FieldCall) {
        Entry.call[0] = 0;
        Entry.cursor = 1;
        OpenWindow(58, Entry.helpShown ? 19 : 2, 80, 20, 1, 7);
        if (!Entry.newTourShown) OpenWindow(46, 21, 55, 21, 7, 1);
        DrawCallField();
    } else {
        Entry.rcvd[0] = 0;
        Entry.cursor = 1;
        DrawRcvdField();
    }
}

// Ctrl+Enter and F12: log a complete entry without sending, else go to the other field.
static void LogWithoutSending() {
    int state = ComputeEntryState();
    if (state == 3 || state == 7) {
        if (CheckCall()) Loop.request = RequestLog;
        return;
    }
    ActivateField(Entry.active == FieldCall ? FieldRcvd : FieldCall);
}

// "+" and "-": a closing message, then the QSO is logged when the entry is complete.
static void SendAndLog(int message) {
    if (Station.modeCode != 1) return;
    SendMessage(MessageTable[message]);
    int state = ComputeEntryState();
    if ((state == 3 || state == 7) && CheckCall()) Loop.request = RequestLog;
}

// Alt+I: the received number without its category digit, plus one.
static void IncreaseRcvd() {
    const char* rest = Entry.rcvd[0] ? Entry.rcvd + 1 : Entry.rcvd;
    if (!*rest) return;
    for (const char* p = rest; *p; p++)
        if (*p < '0' || *p > '9') return;
    char text[16];
    snprintf(text, sizeof text, "%c%ld", Entry.rcvd[0], strtol(rest, nullptr, 10) + 1);
    text[RcvdCapacity] = 0;
    snprintf(Entry.rcvd, sizeof Entry.rcvd, "%s", text);
    if (Entry.active == FieldRcvd) ClampCursor();
    DrawRcvdField();
    PlaceEntryCursor();
}

// Deletes the last QSO (Alt+Y, Ctrl+Y) and clears the entry.
static void DeleteLast() {
    if (QsoTable.count == 0) return;
    DeleteLastQso();
    Loop.request = RequestDiscard;
}

// Brings back the QSO the last Alt+Y or Ctrl+Y deleted (Alt+U) and then clears the entry; with none
// to bring back the entry stays as typed.
static void RestoreDeleted() {
    if (RestoreDeletedQso()) Loop.request = RequestDiscard;
}

// The codes outside the key table.
static void DispatchPlain(int code) {
    switch (code) {
        case 23: Loop.request = RequestDiscard; break;  // Ctrl+W
        case 25: DeleteLast(); break;                   // Ctrl+Y
        case 27: EscapeField(); break;                  // Esc
        case 10: LogWithoutSending(); break;            // Ctrl+Enter
        case 13: EnterSend(); break;                    // Enter
        case 20:                                        // Ctrl+T
            if (!Station.isOperating) EditTime();
            break;
        case 39:  // apostrophe
            if (Station.modeCode == 1) SendMessage(MessageTable[14]);
            ActivateField(FieldCall);
            break;
        case 42:  // *
            if (Station.modeCode == 1) ToggleHalfBaud();
            break;
        case 43: SendAndLog(11); break;  // +
        case 45:                         // -
        case 95: SendAndLog(12); break;  // _
        case 92:                         // backslash
        case 124:                        // vertical bar
            if (Station.modeCode == 1) SendMessage(MessageTable[13]);
            break;
        default: break;
    }
}

/* ------------------------------------------------------- extended keys */

// The extended keys, by scan code.
static void DispatchExtended(int scan) {
    bool cw = Station.modeCode == 1;
    int len = (int)strlen(ActiveText(nullptr));
    switch (scan) {
        case 16:  // Alt+Q
        case 45: QuitDialog(); break;  // Alt+X
        case 17: Loop.request = RequestDiscard; break;  // Alt+W
        case 18:                                         // Alt+E
        case 38:                                         // Alt+L (where a menu bar takes Alt+E)
            if (QsoTable.count > 0) {
                EditLog();
                Loop.request = RequestDiscard;
            }
            break;
        case 20:  // Alt+T
        case 50:  // Alt+M (where a menu bar takes Alt+T)
            if (!cw && Station.modeCode != 2) break;
            if (Entry.helpShown) {
                Entry.helpShown = false;
                OpenWindow(57, 1, 80, 1, 0, 7);
            }
            if (cw) EditMessages();
            else RecordVoiceMessage();
            break;
        case 21: DeleteLast(); break;    // Alt+Y
        case 22: RestoreDeleted(); break; // Alt+U
        case 23: IncreaseRcvd(); break;  // Alt+I
        case 31:                         // Alt+S
        case 19:                         // Alt+R (where urxvt's search takes Alt+S)
            if (cw) EditSpeed();
            break;
        case 32: ListCall(); break;    // Alt+D
        case 35:                       // Alt+H
        case 34: ToggleHelp(); break;  // Alt+G (where a menu bar takes Alt+H)
        case 37:                       // Alt+K
            if (cw) KeyboardSender();
            break;
        case 46:   // Alt+C
        case 133:  // F11
            if (cw && Keyer.dravStyle) SetCqMode(!Entry.cqMode);
            break;
        case 47:   // Alt+V
        case 104: ChangeBand(-1); break;  // Alt+F1
        case 48:                          // Alt+B
        case 105: ChangeBand(+1); break;  // Alt+F2
        case 49: EditDate(); break;       // Alt+N
        case 59: case 60: case 61: case 62: case 63: case 64: case 65: case 66: case 67:  // F1-F9
            if (Station.modeCode == 2) VoiceKey(scan - 58);
            if (!cw) break;
            if (scan == 62) SetCqMode(false);
            SendMessage(MessageTable[scan - 58]);
            break;
        case 68:  // F10
        case 30:  // Alt+A (where a menu bar takes F10)
            if (cw) AutoCq();
            else if (Station.modeCode == 2) VoiceKey(10);
            break;
        case 71: Entry.cursor = 1; break;  // Home
        case 72:                           // Up
        case 113:                          // Alt+F10
            if (cw) StepSpeed(1);
            break;
        case 73:  // PgUp
            if (Entry.helpShown) StepHelpPage(-1);
            break;
        case 75:  // Left
            if (Entry.cursor > 1) Entry.cursor--;
            else if (Entry.active == FieldRcvd) ActivateField(FieldCall);
            else if (!Station.isOperating) EditTime();
            break;
        case 77:  // Right
            if (Entry.cursor <= len) Entry.cursor++;
            break;
        case 79: Entry.cursor = len + 1; break;  // End
        case 80:                                 // Down
        case 112:                                // Alt+F9
            if (cw) StepSpeed(2);
            break;
        case 81:  // PgDn
            if (Entry.helpShown) StepHelpPage(+1);
            break;
        case 82:  // Ins
            if (cw) {
                SendStationAndNumber();
            } else {
                int callLen = (int)strlen(Entry.call);
                if (callLen >= 1 && callLen <= 3) ExpandAbbreviation();
                if (strlen(Entry.call) >= 3) ActivateField(FieldRcvd);
            }
            break;
        case 83:  // Del
            ClampCursor();
            DeleteAt(ActiveText(nullptr), Entry.cursor);
            DrawActiveField();
            if (Entry.active == FieldCall) CheckDupe();
            break;
        case 129:  // Alt+0
            if (cw) EditZeroChar();
            break;
        case 134: LogWithoutSending(); break;  // F12
        case 146:                              // Ctrl+Ins
        case 25:                               // Alt+P (where VTE sends nothing for Ctrl+Ins)
            if (cw) ToggleStyle();
            break;
        case 153: StepSentNumber(+1); break;  // Alt+PgUp
        case 161:                             // Alt+PgDn
            if (Station.sentSerial > 1) StepSentNumber(-1);
            break;
        case 162: EditSentNumber(); break;  // Alt+Ins
        default: break;
    }
    ClampCursor();
    PlaceEntryCursor();
}

/* ---------------------------------------------------------- the dispatch */

// Keys were dropped unseen (typed while the terminal was too small for the screen): the entry in
// hand is given up whole, so no QSO with some of its keys missing can be logged.
static bool GiveUpBlindEntry() {
    if (!KeyTakeDroppedBlind()) return false;
    Loop.request = RequestDiscard;
    return true;
}

// Reads one key and carries out its effect.
void DispatchKey() {
    if (Station.isOperating) {
        RunQueuedRequest();
        if (Loop.request != RequestNone) return;
        // The clock is refreshed before every key too, so keys typed ahead still stamp their QSO
        // with the time it is logged at.
        RefreshClock();
        if (FollowRadio()) return;  // before every key too: a QSO typed ahead is logged on the radio's band
        while (!KeyPressed()) {
            if (GiveUpBlindEntry()) return;
            KeyWait(VoiceIdleWaitMs(RigIdleWaitMs(ClockIdleWaitMs(40))));
            RefreshClock();
            VoiceTick();
            if (FollowRadio()) return;  // the radio moved to another band: the redraw comes first
        }
        Keyer.stopSending = false;
        Keyer.autoActive = false;
    } else {
        PlaceEntryCursor();
        while (!KeyPressed()) {
            if (GiveUpBlindEntry()) return;
            KeyWait(60 * 1000);
        }
    }
    if (GiveUpBlindEntry()) return;
    int code = KeyRead();
    if (code >= 'a' && code <= 'z') code -= 32;
    if (Station.modeCode == 2 && VoiceTakesKey(code)) return;
    if (code == 8 || code == 9 || code == 19 || code == 32 || (code >= 47 && code <= 90)) {
        RunKeyAction(code);
        if (Entry.timeEditAsked) {
            Entry.timeEditAsked = false;
            EditTime();
        }
        return;
    }
    if (code == 0) DispatchExtended(KeyRead());
    else DispatchPlain(code);
}
