// The editors of the date, the QSO time (writelog operation) and the sent number.
//
// Every cursor stays within 1 to length + 1 of its text: an insert past the end appends and a
// delete past the end does nothing. An editor is left only with a value that can be logged.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "keylog/core/clock.h"
#include "keylog/core/entry.h"
#include "keylog/core/logging.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/state.h"
#include "keylog/reports/quit.h"
#include "platform/keys.h"
#include "platform/program.h"
#include "platform/screen.h"

// Key codes as the editors read them: plain keys upper-cased, extended keys as KeyExt + scan code.
enum {
    KeyBackspace = 8, KeyTab = 9, KeyEnter = 13, KeyCtrlY = 25, KeyEsc = 27, KeySpace = 32,
    KeyExt = 256,
    KeyAltE = KeyExt + 18, KeyAltY = KeyExt + 21, KeyAltX = KeyExt + 45, KeyAltV = KeyExt + 47,
    KeyAltB = KeyExt + 48, KeyAltN = KeyExt + 49, KeyHome = KeyExt + 71, KeyLeft = KeyExt + 75,
    KeyRight = KeyExt + 77, KeyEnd = KeyExt + 79, KeyIns = KeyExt + 82, KeyDel = KeyExt + 83,
    KeyAltF1 = KeyExt + 104, KeyAltF2 = KeyExt + 105, KeyAltIns = KeyExt + 162,
};

enum { DateLength = 11, TimeCapacity = 2, SentCapacity = 5 };

/* ------------------------------------------------------------ text editing */

// Reads one key: a-z in upper case, an extended key as KeyExt + its scan code.
static int ReadEditKey() {
    int code = KeyRead();
    if (code == 0) return KeyExt + KeyRead();
    if (code >= 'a' && code <= 'z') code -= 32;
    return code;
}

// Keeps a cursor inside its text: 1 to length + 1.
static int ClampCursor(const char* text, int cursor) {
    int end = (int)strlen(text) + 1;
    return cursor < 1 ? 1 : cursor > end ? end : cursor;
}

// Inserts c at the cursor of a text of capacity cap (a full text drops its last character); the new cursor.
static int InsertAt(char* text, int cap, int cursor, char c) {
    cursor = ClampCursor(text, cursor);
    int len = (int)strlen(text);
    int at = cursor - 1;
    if (at >= cap) return cursor;
    if (len == cap) len--;
    memmove(text + at + 1, text + at, (size_t)(len - at));
    text[at] = c;
    text[len + 1] = 0;
    return cursor + 1;
}

// Deletes the character at the cursor; nothing past the end.
static void DeleteAt(char* text, int cursor) {
    cursor = ClampCursor(text, cursor);
    int len = (int)strlen(text);
    if (cursor > len) return;
    memmove(text + cursor - 1, text + cursor, (size_t)(len - cursor + 1));
}

// The cursor after Home, Left, Right (not beyond the text) or End; other keys leave it.
static int MoveCursor(int key, const char* text, int cursor) {
    int end = (int)strlen(text) + 1;
    if (key == KeyHome) return 1;
    if (key == KeyLeft && cursor > 1) return cursor - 1;
    if (key == KeyRight && cursor < end) return cursor + 1;
    if (key == KeyEnd) return end;
    return cursor;
}

// A digit 0-9.
static bool IsDigit(int c) { return c >= '0' && c <= '9'; }

/* -------------------------------------------------------------------- date */

// True when the text begins with one of the twelve month texts ("JAN." to "DEC.").
static bool BeginsWithMonth(const char* text) {
    for (int month = 1; month <= 12; month++) {
        WallTime day = {2000, month, 1, 0, 0, 0};
        char date[7], year[5];
        DateTextOf(&day, date, year);
        if (strncmp(text, date, 4) == 0) return true;
    }
    return false;
}

// The column of the first part of a date text that cannot be logged (month 1, day 5, year 8), 0 for none.
// A year is one of 1990-2099: a typing slip such as 7202 is no contest's year.
static int BadDatePart(const char* text) {
    if (!BeginsWithMonth(text)) return 1;
    if (!IsDigit(text[4]) || !IsDigit(text[5]) || text[6] != '.') return 5;
    int day = (text[4] - '0') * 10 + (text[5] - '0');
    if (day < 1 || day > 31) return 5;
    if (strlen(text) != DateLength) return 8;
    for (int i = 7; i < DateLength; i++)
        if (!IsDigit(text[i])) return 8;
    int year = atoi(text + 7);
    if (year < 1990 || year > 2099) return 8;
    return 0;
}

// Writes the label beside the date field: " Date :", or the reason the text is refused.
static void DateLabel(int badPart) {
    OpenWindow(60, 21, 67, 21, 4, 15);
    ScreenWriteText(badPart == 1 ? " MONTH?" : badPart == 5 ? "   DAY?" : badPart == 8 ? "  YEAR?" : " Date :");
}

// A one-digit day between the points gets its leading zero.
static void PadOneDigitDay(char* text) {
    const char* dot = strchr(text, '.');
    if (!dot) return;
    int at = (int)(dot - text) + 1;  // 0-based index of the character after the first point
    int len = (int)strlen(text);
    if (at + 1 >= len) return;
    if (text[at] != '0' && text[at + 1] == '.') InsertAt(text, DateLength, at + 1, '0');
}

// What a key of the date editor asks for.
enum DateAnswer { DateGoOn, DateAccept, DateGiveUp };

// Handles a key of the date editor: Enter and Alt+N accept the text, Esc gives the edit up.
static DateAnswer DateKey(int key, char* text, int* cursor) {
    switch (key) {
        case KeyEsc: return DateGiveUp;
        case KeyEnter:
        case KeyAltN: return DateAccept;
        case KeyAltX:
            ResetScreen();
            ProgramExit(0);
        case KeyBackspace:
            if (*cursor > 1) {
                if (text[*cursor - 2] != '.') DeleteAt(text, *cursor - 1);
                (*cursor)--;
            }
            return DateGoOn;
        case KeyDel:
            if (text[*cursor - 1] != '.') DeleteAt(text, *cursor);
            return DateGoOn;
        case ',':
        case '.':
            if (*cursor == 4 || *cursor == 7) *cursor = InsertAt(text, DateLength, *cursor, '.');
            return DateGoOn;
        default: break;
    }
    bool dayOrYear = (*cursor >= 5 && *cursor <= 6) || (*cursor >= 8 && *cursor <= 11);
    if (IsDigit(key)) {
        if (dayOrYear) *cursor = InsertAt(text, DateLength, *cursor, (char)key);
    } else if (key >= 'A' && key <= 'Z') {
        if (*cursor <= 3) *cursor = InsertAt(text, DateLength, *cursor, (char)key);
    } else {
        *cursor = MoveCursor(key, text, *cursor);
    }
    return DateGoOn;
}

// The date editor (writelog start-up, Alt+N): edits DateText and YearText as one text, FEB.27.2000.
// Enter takes only a date that can be logged, else the label says which part to correct; Esc gives
// the edit up and the date stays as it was.
void EditDate() {
    char text[DateLength + 1];
    snprintf(text, sizeof text, "%.6s.%.4s", Texts.dateText, Texts.yearText);
    DateLabel(0);
    int cursor = DateLength + 1;
    DateAnswer answer;
    for (;;) {
        cursor = ClampCursor(text, cursor);
        OpenWindow(68, 21, 80, 21, 4, 15);
        ScreenWriteText(text);
        ScreenGotoXY(cursor, 1);
        answer = DateKey(ReadEditKey(), text, &cursor);
        if (answer == DateGiveUp) break;
        if (answer == DateGoOn) continue;
        PadOneDigitDay(text);
        int bad = BadDatePart(text);
        if (bad == 0) break;
        DateLabel(bad);
        cursor = bad;  // the editor stays open on the part to correct
    }
    if (answer == DateAccept) {
        snprintf(Texts.dateText, sizeof Texts.dateText, "%.6s", text);
        snprintf(Texts.yearText, sizeof Texts.yearText, "%.4s", text + 7);
    }
    OpenWindow(60, 21, 80, 21, Station.modeCode == 1 ? 0 : 1, 7);
    ScreenTextBackground(7);
    PlaceEntryCursor();
}

/* -------------------------------------------------------------------- time */

// The two sub-fields of the time editor.
enum TimePart { PartNone, PartHours, PartMinutes };

// The text of a sub-field.
static char* TimeText(int part) { return part == PartHours ? Texts.hourText : Texts.minuteText; }

// Redraws a sub-field (hours in columns 12-14, minutes in 15-17 of row 21) and places the cursor in it.
static void DrawTimePart(int part, int cursor) {
    int left = part == PartHours ? 12 : 15;
    ScreenWindow(left, 21, left + 2, 21);
    ScreenTextBackground(7);
    ScreenTextColor(1);
    ScreenGotoXY(1, 1);
    ScreenWriteText("  ");
    ScreenGotoXY(1, 1);
    ScreenWriteText(TimeText(part));
    ScreenGotoXY(ClampCursor(TimeText(part), cursor), 1);
}

// A single digit gets its leading zero.
static void PadOneDigit(char text[3]) {
    if (strlen(text) == 1) {
        text[1] = text[0];
        text[0] = '0';
        text[2] = 0;
    }
}

// True for two digits with a value up to max.
static bool TwoDigitsUpTo(const char* text, int max) {
    return strlen(text) == 2 && IsDigit(text[0]) && IsDigit(text[1]) && (text[0] - '0') * 10 + (text[1] - '0') <= max;
}

// Handles a key of the time editor; sets *complete when the time is typed. Returns the part to edit next.
static int TimeKey(int key, int part, int* cursor, bool* complete) {
    char* text = TimeText(part);
    int len = (int)strlen(text);
    bool hours = part == PartHours;
    switch (key) {
        case KeyCtrlY:
        case KeyAltY:
            if (QsoTable.count > 0) {
                DeleteLastQso();
                Loop.request = RequestRedraw;
            }
            return part;
        case KeyAltX: QuitDialog(); return part;
        case KeyAltV:
        case KeyAltF1: ChangeBand(-1); return part;
        case KeyAltB:
        case KeyAltF2: ChangeBand(+1); return part;
        case KeyAltN: EditDate(); return part;
        case KeyEsc:
            text[0] = 0;
            *cursor = 1;
            return part;
        case KeyDel: DeleteAt(text, *cursor); return part;
        case KeyBackspace:
            if (*cursor > 1) {
                DeleteAt(text, *cursor - 1);
                (*cursor)--;
                return part;
            }
            if (hours) return part;
            *cursor = (int)strlen(Texts.hourText) + 1;
            return PartHours;
        case KeyTab:
        case KeyEnter:
        case KeySpace:
            if (hours && len == 0) return part;
            PadOneDigit(text);
            if (hours) {
                *cursor = (int)strlen(Texts.minuteText) + 1;
                return PartMinutes;
            }
            *complete = true;
            return part;
        case KeyAltE:
            if (!hours) *complete = true;
            return part;
        case KeyLeft:
            if (*cursor > 1 || hours) break;
            *cursor = (int)strlen(Texts.hourText) + 1;
            return PartHours;
        case KeyRight:
            if (*cursor <= len) break;
            if (hours) return PartMinutes;  // the cursor stays where it is
            *complete = true;
            return part;
        default: break;
    }
    if (IsDigit(key)) {
        if (*cursor >= 3) return part;
        *cursor = InsertAt(text, TimeCapacity, *cursor, (char)key);
        if (strlen(text) < TimeCapacity) return part;
        DrawTimePart(part, *cursor);
        if (!hours) {
            *complete = true;
            return part;
        }
        *cursor = (int)strlen(Texts.minuteText) + 1;
        return PartMinutes;
    }
    *cursor = MoveCursor(key, text, *cursor);
    return part;
}

// The message area of the entry line (columns 46-55 of row 21) as it stood before "TIME?" covered it.
enum { MessageLeft = 46, MessageWidth = 10, EntryRow = 21 };
static ScreenCell TimeReasonCovered[MessageWidth];
static bool TimeReasonShown;
static const char TimeReason[] = "TIME?";

// Shows in the message area, in the time editor's colours, that the typed time is refused.
static void ShowTimeReason() {
    if (!TimeReasonShown)
        for (int i = 0; i < MessageWidth; i++)
            TimeReasonCovered[i] = {ScreenCharAt(MessageLeft + i, EntryRow), ScreenAttrAt(MessageLeft + i, EntryRow)};
    TimeReasonShown = true;
    OpenWindow(MessageLeft, EntryRow, MessageLeft + MessageWidth - 1, EntryRow, 7, 1);
    ScreenWriteText(TimeReason);
}

// Puts the message area back as it stood, unless something else was written over the reason since.
static void ClearTimeReason() {
    if (!TimeReasonShown) return;
    TimeReasonShown = false;
    for (int i = 0; i < (int)sizeof TimeReason - 1; i++)
        if (ScreenCharAt(MessageLeft + i, EntryRow) != (uint8_t)TimeReason[i]) return;
    ScreenWindow(MessageLeft, EntryRow, MessageLeft + MessageWidth, EntryRow);  // one wider: no scroll
    for (int i = 0; i < MessageWidth; i++) {
        uint8_t attr = TimeReasonCovered[i].attr;
        ScreenTextBackground((attr >> 4) & 7);
        ScreenTextColor((attr & 15) + (attr & 0x80 ? 16 : 0));
        ScreenGotoXY(i + 1, 1);
        ScreenPutChar(TimeReasonCovered[i].ch);
    }
}

// Takes the typed time when it can be logged: the hours carry over from the tour clock, the empty
// minutes too. Returns the part to correct, or PartNone when the time is taken.
static int TakeTime() {
    char hour[3], minute[3];
    snprintf(hour, sizeof hour, "%s", Texts.hourText[0] ? Texts.hourText : Tour.hourText);
    PadOneDigit(hour);
    if (Texts.minuteText[0]) snprintf(minute, sizeof minute, "%s", Texts.minuteText);
    else snprintf(minute, sizeof minute, "%d", Tour.lastMinute < 0 ? 0 : Tour.lastMinute);
    PadOneDigit(minute);
    if (!TwoDigitsUpTo(hour, 23)) return PartHours;
    if (!TwoDigitsUpTo(minute, 59)) return PartMinutes;
    ClearTimeReason();
    memcpy(Texts.hourText, hour, sizeof hour);
    memcpy(Tour.hourText, hour, sizeof hour);
    memcpy(Texts.minuteText, minute, sizeof minute);
    DrawTimePart(PartHours, 1);
    DrawTimePart(PartMinutes, 1);
    int h = atoi(hour), m = atoi(minute);
    StartTourByTime(h, m);
    Tour.lastHour = h;
    Tour.lastMinute = m;
    return PartNone;
}

// The time editor of writelog operation: hours and minutes of the QSO in hand; may start a tour.
void EditTime() {
    DrawTimePart(PartHours, 1);
    int part = PartMinutes;
    int cursor = (int)strlen(Texts.minuteText) + 1;
    for (;;) {
        cursor = ClampCursor(TimeText(part), cursor);
        DrawTimePart(part, cursor);
        bool complete = false;
        part = TimeKey(ReadEditKey(), part, &cursor, &complete);
        if (Loop.request != RequestNone) {
            ClearTimeReason();
            Loop.request = RequestDiscard;
            return;
        }
        if (!complete) continue;
        int bad = TakeTime();
        if (bad == PartNone) break;
        // The editor stays open on the part to correct, emptied: the refused value is seen to be gone,
        // and the next digits make a new one instead of joining it. The reason stands until a time is taken.
        ShowTimeReason();
        part = bad;
        TimeText(part)[0] = 0;
        cursor = 1;
    }
    const char* active = Entry.active == FieldRcvd ? Entry.rcvd : Entry.call;
    Entry.cursor = (int)strlen(active) + 1;
    PlaceEntryCursor();
}

/* ------------------------------------------------------------- sent number */

// Alt+Ins: retypes the category digit and the sent number together, starting after the shown text.
void EditSentNumber() {
    char copy[SentCapacity + 1];
    snprintf(copy, sizeof copy, "%s", Texts.sentText);
    for (int i = (int)strlen(copy) - 1; i >= 0 && copy[i] == ' '; i--) copy[i] = 0;
    int cursor = (int)strlen(copy) + 1;
    for (;;) {
        cursor = ClampCursor(copy, cursor);
        OpenWindow(34, 21, 39, 21, 7, 4);
        ScreenWriteText(copy);
        ScreenGotoXY(cursor, 1);
        int key = ReadEditKey();
        bool accept = false;
        if (IsDigit(key)) {
            if (cursor <= SentCapacity) cursor = InsertAt(copy, SentCapacity, cursor, (char)key);
        } else if (key == KeyBackspace) {
            if (cursor > 1) DeleteAt(copy, --cursor);
        } else if (key == KeyDel) {
            DeleteAt(copy, cursor);
        } else if (key == KeyEnter || key == KeyEsc || key == KeyIns || key == KeyAltIns || key == KeyAltX) {
            accept = true;
        } else {
            cursor = MoveCursor(key, copy, cursor);
        }
        if (accept && strlen(copy) >= 2) break;
    }
    Station.category = copy[0];
    snprintf(Texts.sentText, sizeof Texts.sentText, "%s", copy);
    ScreenTextColor(1);
    StepSentNumber(0);
}
