// The start-up screens: title, memory check, own call and sent number, and the order they run in.
#include "qralog/files/startup.h"

#include <stdio.h>
#include <string.h>

#include "console/console.h"
#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/port.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "qralog/core/clock.h"
#include "qralog/core/state.h"
#include "qralog/files/input.h"
#include "qralog/files/recovery.h"
#include "qralog/files/settings.h"

namespace qra {

enum { Black = 0, Blue = 1, Cyan = 3, Red = 4, LightGrey = 7, Yellow = 14, White = 15 };

/* ------------------------------------------------------------------ order */

// Everything before the first QSO, in order; afterwards the operating screen can be drawn.
void StartUp() {
    ShowTitle();
    CheckMemory();
    LoadStations();
    ReadSettings();
    AskOwnCall();
    RecoverQraLog();
    AskSentNumber();
    WriteSettings();  // at once: a restart after a crash proposes this station, and --export finds its log
    ReadQraDate();
}

/* ------------------------------------------------------------ title, memory */

// The title screen.
void ShowTitle() {
    SpeakerOff();
    ResetScreen();
    WriteAt(3, 2, Yellow, "ZOR NEMIGA CONTEST");
    WriteAt(62, 4, Cyan, "qralog contest log");
}

// Alt+X at a start-up screen: the screen is reset and the program ends.
[[noreturn]] static void LeaveAtStart() {
    ResetScreen();
    ProgramExit(0);
}

// The memory check: the capacity of the in-memory log, at most 5000 QSOs.
void CheckMemory() {
    uint64_t largest = MemoryLargestBlock();
    OpenWindow(24, 10, 56, 11, Black, White);
    if (largest < MemoryReserve) {
        ScreenWriteText(" Not enough free memory");
        ScreenNewLine();
        ScreenWriteText("   for operations...");
        ClockWait(3000);
        ResetScreen();
        // A run that could not start is no orderly end: the reason goes to standard error.
        ProgramAfterExitNote("qralog: not enough free memory to keep the log");
        ProgramExit(1);
    }
    uint64_t capacity = (largest - MemoryReserve) / BytesPerQso;
    QraLogTable.limit = capacity > LogSlots ? LogSlots : (int)capacity;
    char text[64];
    snprintf(text, sizeof text, "      %llu kB of free memory", (unsigned long long)(largest / 1000));
    ScreenWriteText(text);
    ScreenNewLine();
    snprintf(text, sizeof text, "     for more than %d QSOs!", QraLogTable.limit / 100 * 100);
    ScreenWriteText(text);
    OpenWindow(26, 12, 56, 13, Black, LightGrey);
    ScreenWriteText(" OK ?    Any key to continue,");
    ScreenNewLine();
    ScreenWriteText("      \"Alt+X\" to EXIT...");
    if (FilesReadKey() == FilesKeyAltX) LeaveAtStart();
    OpenWindow(24, 10, 56, 13, Black, LightGrey);
}

/* ------------------------------------------------------------- own call */

// The own-call prompt; the sent number text of the settings is kept for the recovery.
void AskOwnCall() {
    ShowPrompt("OWN CALL:", 29, 6, Cyan, Blue);
    EditOwnCall(Cyan, Red, QraStation.ownCall);
    snprintf(QraRecovery.savedSent, sizeof QraRecovery.savedSent, "%s", QraStation.sentText);
}

/* ---------------------------------------------------------- sent number */

// Inserts a digit before the 1-based character place (appended when the place is past the end).
static void InsertDigit(char* text, int place, char digit) {
    int len = (int)strlen(text);
    int at = place - 1 < len ? place - 1 : len;
    memmove(text + at + 1, text + at, (size_t)(len - at + 1));
    text[at] = digit;
}

// Deletes the character at a 1-based place; nothing when the place is past the end.
static void DeleteDigit(char* text, int place) {
    int len = (int)strlen(text);
    if (place < 1 || place > len) return;
    memmove(text + place - 1, text + place, (size_t)(len - place + 1));
}

// Carries out one key on the text; position 2 is the first digit (one space stands before the text).
static void SentNumberKey(char* text, int* position, int key) {
    int length = (int)strlen(text);
    if (key >= '0' && key <= '9') {
        if (length < SentCapacity) {
            InsertDigit(text, *position - 1, (char)key);
            (*position)++;
        }
    } else if (key == FilesKeyBackspace) {
        if (*position > 2) {
            text[length > 0 ? length - 1 : 0] = 0;  // the last digit goes
            (*position)--;
        }
    } else if (key == FilesKeyEsc) {
        text[0] = 0;
        *position = 2;
    } else if (key == FilesKeyAltX) {
        LeaveAtStart();
    } else if (key == FilesKeyHome) {
        *position = 2;
    } else if (key == FilesKeyLeft) {
        if (*position > 2) (*position)--;
    } else if (key == FilesKeyRight) {
        if (*position < length + 2) (*position)++;
    } else if (key == FilesKeyEnd) {
        *position = length + 2;
    } else if (key == FilesKeyDel) {
        DeleteDigit(text, *position - 1);
    }
    // The cursor never stands past the place after the last digit.
    int end = (int)strlen(text) + 2;
    if (*position > end) *position = end;
    if (*position < 2) *position = 2;
}

// The sent-number prompt: edits the text until Enter with at least one digit.
void AskSentNumber() {
    ShowPrompt("SENT  NR: ", 40, 12, Cyan, Blue);
    char* text = QraStation.sentText;
    int position = (int)strlen(text) + 2;
    for (;;) {
        OpenWindow(45, 14, 52, 14, Cyan, Red);
        ScreenPutChar(' ');
        ScreenWriteText(text);
        ScreenGotoXY(position, 1);
        int key = FilesReadKey();
        SentNumberKey(text, &position, key);
        if (key == FilesKeyEnter && text[0]) break;
    }
    int value = 0;
    for (const char* p = text; *p; p++)
        if (*p >= '0' && *p <= '9') value = value * 10 + (*p - '0');
    QraStation.sentNumber = (unsigned)value;
}

}  // namespace qra
