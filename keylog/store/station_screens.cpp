// The title screens of the station set-up: contest name, operation, mode, keying port,
// category and first sent number. Every screen offers Alt+X as the emergency exit.
#include <stdio.h>
#include <string.h>

#include "console/console.h"
#include "keylog/core/state.h"
#include "keylog/core/tables.h"
#include "keylog/keyer/engine.h"
#include "keylog/keyer/keyer.h"
#include "keylog/store/lists.h"
#include "keylog/store/station.h"
#include "platform/port.h"
#include "platform/screen.h"

// Keys of the set-up screens: plain codes, and 256 + the scan code of an extended key.
enum {
    KeyBackspace = 8,
    KeyEnter = 13,
    KeyCtrlS = 19,
    KeyEsc = 27,
    KeyAltX = 256 + 45,
    KeyHome = 256 + 71,
    KeyUp = 256 + 72,
    KeyPgUp = 256 + 73,
    KeyLeft = 256 + 75,
    KeyRight = 256 + 77,
    KeyEnd = 256 + 79,
    KeyDown = 256 + 80,
    KeyPgDn = 256 + 81,
    KeyDel = 256 + 83,
    KeyCtrlEnd = 256 + 117,
    KeyCtrlPgDn = 256 + 118,
    KeyCtrlHome = 256 + 119,
    KeyCtrlPgUp = 256 + 132,
};

static const char BuiltInContest[] = "REPUBLIC OF BASHKORTOSTAN OPEN CHAMPIONSHIP";
static const char BuiltInSubtitle[] = "\"KARMO TSIL (RENDA) Memorial\"";

// Port names, by choice 1-7.
static const char* const PortNames[8] = {"", " NONE", " COM1", " COM2", " COM3", " COM4", " LPT1", " LPT2"};

/* ------------------------------------------------------------------ keys */

// Reads a key in upper case (a-z only); Alt+X ends the program here.
static int ReadSetupKey() {
    int key = StoreReadKey();
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    if (key == KeyAltX) StoreEmergencyExit();
    return key;
}

// Inserts ch into text (capacity cap) before 1-based position at.
static void InsertAt(char* text, int cap, int at, char ch) {
    int len = (int)strlen(text);
    if (len >= cap || at < 1 || at > len + 1) return;
    memmove(text + at, text + at - 1, (size_t)(len - at + 2));
    text[at - 1] = ch;
}

// Deletes the character at 1-based position at, when there is one.
static void DeleteAt(char* text, int at) {
    int len = (int)strlen(text);
    if (at < 1 || at > len) return;
    memmove(text + at - 1, text + at, (size_t)(len - at + 1));
}

// Keeps the cursor column of a field drawn after one space between low and the column after its text.
static int ClampColumn(int column, int low, const char* text) {
    int high = (int)strlen(text) + 2;
    if (column > high) column = high;
    return column < low ? low : column;
}

/* ---------------------------------------------------------- contest name */

// The subtitle follows the contest name: the built-in subtitle with the built-in name, else none.
void FollowContestName() {
    if (strncmp(Station.contestName, BuiltInContest, sizeof BuiltInContest - 1) != 0)
        Station.subtitle[0] = 0;
    else if (!Station.subtitle[0])
        snprintf(Station.subtitle, sizeof Station.subtitle, "%s", BuiltInSubtitle);
}

// True for the characters the contest name takes.
static bool NameTakes(int key) {
    return key == ' ' || key == '/' || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z');
}

// The "Good luck in:" screen: the operator confirms or edits the contest name.
void EditContestName() {
    OpenWindow(20, 11, 43, 11, 1, 15);
    ScreenWriteText("Good luck in:");
    ScreenWindow(34, 14, 50, 14);
    ScreenWriteText("Contest name");
    char* name = Station.contestName;
    int cap = (int)sizeof Station.contestName - 1;
    int column = (int)strlen(name) + 2;
    for (;;) {
        OpenWindow(18, 12, 62, 13, 4, 15);
        ScreenPutChar(' ');
        ScreenWriteText(name);
        WriteAt(10, 2, 15, Station.subtitle);
        ScreenGotoXY(column, 1);
        int length = (int)strlen(name);
        int key = ReadSetupKey();
        if (NameTakes(key)) {
            if (length < cap) {
                InsertAt(name, cap, column - 1, (char)key);
                column++;
            }
        } else if (key == KeyBackspace) {
            if (length > 0 && column > 2) {
                DeleteAt(name, column - 2);
                column--;
            }
        } else if (key == KeyEsc) {
            name[0] = 0;
            column = 2;
        } else if (key == KeyHome) {
            column = 2;
        } else if (key == KeyLeft) {
            if (column > 2) column--;
        } else if (key == KeyRight) {
            if (column < length + 2) column++;
        } else if (key == KeyEnd) {
            column = length + 2;
        } else if (key == KeyDel) {
            DeleteAt(name, column - 1);
        }
        column = ClampColumn(column, 2, name);
        FollowContestName();
        if (key == KeyEnter && length > 0) return;
    }
}

/* ------------------------------------------------------ operation, mode */

// Draws one choice of a two-way screen, highlighted or not.
static void DrawChoice(int left, int row, int right, bool highlighted, const char* text) {
    OpenWindow(left, row, right, row, highlighted ? 3 : 1, highlighted ? 15 : 7);
    ScreenPutChar(' ');
    ScreenWriteText(text);
}

// Moves a two-way choice by a key: Home or Left choose 1, Right or End choose 2.
static int StepTwoWay(int choice, int key) {
    if (key == KeyHome || key == KeyLeft) return 1;
    if (key == KeyRight || key == KeyEnd) return 2;
    return choice;
}

// The "OPERATING" / "WRITELOG" choice.
void ChooseOperation() {
    int choice = 1;
    if (Station.modeCode == 3 || Station.modeCode == 4) {
        choice = 2;
        Station.isOperating = false;
    }
    OpenWindow(34, 14, 45, 14, 1, 3);
    ScreenWriteText("      \x1b \x1a");
    for (;;) {
        DrawChoice(29, 15, 39, choice == 1, "OPERATING");
        DrawChoice(41, 15, 51, choice == 2, "WRITELOG");
        OpenWindow(30, 16, 30, 16, 1, 1);
        int key = ReadSetupKey();
        if (key == KeyEnter) break;
        choice = StepTwoWay(choice, key);
    }
    OpenWindow(17, 14, 51, 15, 1, 1);
    Station.isOperating = choice == 1;
}

// The "CW" / "SB" choice.
void ChooseMode() {
    if (Station.modeCode == 3) Station.modeCode = 1;
    if (Station.modeCode == 4) Station.modeCode = 2;
    if (Station.modeCode < 1 || Station.modeCode > 2) Station.modeCode = 2;
    OpenWindow(39, 15, 42, 15, 1, 3);
    ScreenWriteText("\x1b \x1a");
    for (;;) {
        DrawChoice(36, 16, 39, Station.modeCode == 1, ModeText[1]);
        DrawChoice(41, 16, 44, Station.modeCode == 2, ModeText[2]);
        OpenWindow(30, 16, 30, 16, 1, 1);
        int key = ReadSetupKey();
        if (key == KeyEnter) break;
        Station.modeCode = StepTwoWay(Station.modeCode, key);
    }
    OpenWindow(39, 15, 42, 15, 1, 1);
}

/* ------------------------------------------------------------ keying port */

// The hint, the warning panel and the list caption of the keying-port screen.
static void DrawPortScreen() {
    OpenWindow(64, 16, 76, 17, 1, 15);
    ScreenWriteText(" Ctrl+S for");
    ScreenNewLine();
    ScreenWriteText("Sound On/Off");
    ScreenWindow(60, 18, 80, 25);
    DrawPanelFrame(1, 1, 20, 8, 135);
    ScreenWindow(61, 19, 78, 25);
    static const char* const warning[] = {"    Attention!",    "COM-ports are good", "   only for DOS,",
                                          " not for WINDOWS!", "LPT-ports are good", " for WINDOWS too!"};
    for (int i = 0; i < 6; i++) WriteAt(1, i + 1, 7, warning[i]);
    OpenWindow(50, 16, 57, 24, 1, 7);
    ScreenWriteText(Station.modeCode == 1 ? "CW PORT" : "PTT PORT");
    ScreenTextColor(3);
    ScreenGotoXY(1, 2);
    ScreenWriteText(" \x19  \x18");
}

// Opens the port of a choice; true when another program holds its device, which the screen then says
// in one line under the list.
static bool PortHeldElsewhere(int choice) {
    if (OpenKeyingPort(choice) != PortBusy) return false;
    char line[80];
    snprintf(line, sizeof line, "%s %s is in use by another program", PortNames[choice] + 1, KeyingPort.device);
    OpenWindow(2, 25, 48, 25, 1, 14);
    ScreenWriteText(line);
    return true;
}

// One cable: while the highlighted port's device is the radio's port too, the line under the list says so
// (and is cleared again when the highlight moves on, unless it says something else by then).
static void ShowSharedDevice(int choice, bool* sharing) {
    int kind = choice >= 2 && choice <= 5 ? PortCom : PortNone;
    bool shares = kind == PortCom && PortSharesRadio(kind, choice - 1);
    if (shares) {
        char device[256], line[80];
        PortDeviceName(kind, choice - 1, device, sizeof device);
        snprintf(line, sizeof line, "%s %s is the radio's port too", PortNames[choice] + 1, device);
        OpenWindow(2, 25, 48, 25, 1, 14);
        ScreenWriteText(line);
    } else if (*sharing) {
        OpenWindow(2, 25, 48, 25, 1, 1);
    }
    *sharing = shares;
}

// The keying-port screen; a choice read outside 1-7 is shown as " NONE" and kept as read unless changed.
// A port whose device another program holds is told and the highlight goes to " NONE"; the port stays
// the one kept in the settings, so the next start offers it again.
int ChooseKeyingPortScreen() {
    bool valid = Station.portChoice >= 1 && Station.portChoice <= 7;
    int shown = valid ? Station.portChoice : 1;
    int busy = 0;          // the first choice found held by another program
    bool sharing = false;  // the line under the list says the highlighted port is the radio's too
    DrawPortScreen();
    for (;;) {
        for (int c = 1; c <= 7; c++) {
            OpenWindow(50, 17 + c, 55, 17 + c, c == shown ? 3 : 1, c == shown ? 15 : 7);
            ScreenWriteText(PortNames[c]);
        }
        ShowSharedDevice(shown, &sharing);
        OpenWindow(49, 18, 49, 18, 1, 1);
        int key = ReadSetupKey();
        if (key == KeyEnter) {
            if (!PortHeldElsewhere(shown)) break;
            if (!busy) busy = shown;
            shown = 1;
            sharing = false;  // the line now says the port is in use
            continue;
        }
        if (key == KeyCtrlS) {
            Keyer.soundOn = false;
            OpenWindow(60, 16, 72, 17, 1, 1);
        } else if (key == KeyHome || key == KeyPgUp || key == KeyCtrlHome || key == KeyCtrlPgUp) {
            shown = 1;
        } else if (key == KeyEnd || key == KeyPgDn || key == KeyCtrlEnd || key == KeyCtrlPgDn) {
            shown = 7;
        } else if (key == KeyUp) {
            if (shown > 1) shown--;
        } else if (key == KeyDown) {
            if (shown < 7) shown++;
        }
    }
    if (busy && shown == 1) Station.portChoice = busy;
    else if (valid || shown != 1) Station.portChoice = shown;
    return shown;
}

/* ---------------------------------------------------- category, sent number */

// The "CATEGORY:" prompt: one digit 0-9; Backspace or Esc clears it and Enter waits for a digit.
void ChooseCategory() {
    ShowPrompt("CATEGORY:", 34, 9, 1, 3);
    char digit = Station.category >= '0' && Station.category <= '9' ? Station.category : 0;
    for (;;) {
        OpenWindow(42, 11, 44, 11, 4, 3);
        ScreenPutChar(' ');
        ScreenPutChar(digit ? (uint8_t)digit : ' ');
        int key = ReadSetupKey();
        if (key >= '0' && key <= '9') digit = (char)key;
        else if (key == KeyBackspace || key == KeyEsc) digit = 0;
        else if (key == KeyEnter && digit) break;
    }
    Station.category = digit;
}

// The value of a text that is a plain number; 0 when it is not one (or empty).
static int SerialOf(const char* text) {
    int value = 0;
    if (!*text) return 0;
    for (const char* p = text; *p; p++) {
        if (*p < '0' || *p > '9') return 0;
        value = value * 10 + (*p - '0');
    }
    return value;
}

// The "SENT  NR: " prompt: proposes the serial after the last QSO's and lets the operator retype it.
void AskSentNumber() {
    ShowPrompt("SENT  NR: ", 40, 12, 3, 1);
    char* sent = Texts.sentText;
    char digits[6];
    int n = 0;
    for (const char* p = sent[0] ? sent + 1 : sent; *p && n < 5; p++)
        if (*p >= '0' && *p <= '9') digits[n++] = *p;
    digits[n] = 0;
    Station.sentSerial = SerialOf(n ? digits : "0");
    if (strcmp(Station.lastSent, sent) != 0) {
        snprintf(Station.lastSent, sizeof Station.lastSent, "%s", sent);
        Station.sentSerial++;
    }
    if (Station.sentSerial == 0) snprintf(sent, 6, "%c0", Station.category);  // serial 0 stays a single 0
    else MakeSentText(Station.category, Station.sentSerial, sent);
    int column = (int)strlen(sent) + 2;
    for (;;) {
        OpenWindow(45, 14, 52, 14, 3, 4);
        ScreenPutChar(' ');
        ScreenWriteText(sent);
        ScreenGotoXY(column, 1);
        int length = (int)strlen(sent);
        int key = ReadSetupKey();
        if (key >= '0' && key <= '9') {
            if (length < 5) {
                InsertAt(sent, 5, column - 1, (char)key);
                column++;
            }
        } else if (key == KeyBackspace) {
            if (column > 2) {
                DeleteAt(sent, length);
                column--;
            }
        } else if (key == KeyEsc) {
            sent[0] = 0;
            column = 3;
        } else if (key == KeyHome) {
            column = 3;
        } else if (key == KeyLeft) {
            if (column > 3) column--;
        } else if (key == KeyRight) {
            if (column < length + 2) column++;
        } else if (key == KeyEnd) {
            column = length + 2;
        } else if (key == KeyDel) {
            DeleteAt(sent, column - 1);
        }
        column = ClampColumn(column, 2, sent);
        if (key == KeyEnter && sent[0]) break;
    }
    Station.sentSerial = SerialOf(sent[0] ? sent + 1 : "");
    if (Station.sentSerial > 0) Station.sentSerial--;
}
