// Windows of the screen: every screen of both programs starts from these.
#include "console/window.h"

#include <stdio.h>
#include <string.h>

#include "platform/clock.h"
#include "platform/program.h"
#include "platform/screen.h"

// Longest text WriteAt takes; the rest of a longer text is not written.
static const size_t WriteAtCapacity = 255;

// Makes the rectangle the current window in the two colours, clears it; cursor to (1,1).
void OpenWindow(int left, int top, int right, int bottom, int background, int foreground) {
    ScreenWindow(left, top, right, bottom);
    ScreenTextColor(foreground);
    ScreenTextBackground(background);
    ScreenClear();
}

// The whole screen as one window, light grey on black, cleared.
void ResetScreen() { OpenWindow(1, 1, ScreenCols, ScreenRows, 0, 7); }

// Writes a text (at most 255 characters) at (column,row) of the current window in a text colour.
void WriteAt(int column, int row, int colour, const char* text) {
    ScreenTextColor(colour);
    ScreenGotoXY(column, row);
    size_t len = strlen(text);
    ScreenWrite(text, (int)(len < WriteAtCapacity ? len : WriteAtCapacity));
}

/* ------------------------------------------------------------ disk errors */

// The log refused a QSO: the message and its pause, then the end with the line kept.
void StopOnDiskWritingError(int code, const char* line) {
    ResetScreen();
    char text[48];
    snprintf(text, sizeof text, "DISK WRITING ERROR %d", code);
    ScreenWriteText(text);
    ClockWait(3000);
    char note[120];
    snprintf(note, sizeof note, "QSO not saved: %s", line);
    ProgramAfterExitNote(note);
    ProgramExit(1);
}
