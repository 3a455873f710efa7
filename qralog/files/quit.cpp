// The end of a run: the question, the farewell, and the files written on the way out.
#include "qralog/files/quit.h"

#include <stdio.h>

#include "console/console.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "qralog/core/entry.h"
#include "qralog/core/state.h"
#include "console/report.h"
#include "qralog/files/export.h"
#include "qralog/files/settings.h"

namespace qra {

enum { Black = 0, Blue = 1, Cyan = 3, Red = 4, LightGrey = 7, LightCyan = 11, White = 15 };

/* ---------------------------------------------------------------- dialog */

// Redraws the bottom edge of the log panel that the question covered, then the entry line's colours.
static void RestorePanelEdge() {
    OpenWindow(10, 22, 58, 22, Blue, LightGrey);
    for (int i = 0; i < 47; i++) ScreenPutChar(196);  // ─
    ScreenPutChar(217);                                // ┘
    ScreenTextBackground(LightGrey);
    ScreenTextColor(Blue);
    RestoreCursor();
}

// Reads the answer: Y or N in either case; any other key is ignored, an extended one with its
// scan code.
static int ReadAnswer() {
    for (;;) {
        int key = KeyRead();
        if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
        QraEntry.lastKey = key;
        if (key == 'N' || key == 'Y') return key;
        if (key == 0) KeyRead();  // the second code of an extended key
    }
}

// Asks whether to quit; Y ends the run, N puts the screen back.
void QuitDialog() {
    OpenWindow(10, 22, 48, 22, Red, White);
    ScreenWriteText("   Do you really want to quit?  (Y/N)");
    if (ReadAnswer() == 'Y') QuitSequence();
    RestorePanelEdge();
}

/* -------------------------------------------------------------- farewell */

// The good-luck line typed out at a random place, the author line below it.
void DrawFarewell() {
    OpenWindow(1, 1, ScreenCols, ScreenRows, Black, LightCyan);
    int column = 1 + ClockRandom(40), row = 1 + ClockRandom(20);
    ScreenGotoXY(column, row);
    for (const char* p = "GOOD LUCK IN THE CONTEST !"; *p; p++) {
        ScreenPutChar((uint8_t)*p);
        ClockWait(10);
    }
    ScreenGotoXY(column + 15, row + 1);
    ScreenWriteText("73 de qralog");
}

/* -------------------------------------------------------------- sequence */

// Everything after Y, in order; the program ends here whatever a file did.
void QuitSequence() {
    WriteSettings();
    DrawFarewell();
    OpenWindow(1, 21, ScreenCols, 21, Black, LightGrey);
    WriteAt(31, 1, LightGrey, "Writing Summary file...");
    WriteClosingBlock();
    WriteSummaries();
    WriteExportFiles();  // last: it reads the log back in place of the totals the summaries were made from
    ClockWait(1000);
    ResetScreen();
    char report[UnwrittenLineMax + 1];
    if (UnwrittenReport(report, sizeof report)) {
        ProgramAfterExitNote(report);
        ProgramExit(ExitFilesNotWritten);
    }
    ProgramExit(0);
}

}  // namespace qra
