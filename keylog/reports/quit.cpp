// The end of a run: the question, the farewell, and the files written on the way out. After the screen
// is restored one line names every file that could not be written, and only then the exit code is not 0.
#include "keylog/reports/quit.h"

#include <stdio.h>

#include "console/console.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/state.h"
#include "keylog/keyer/keyer.h"
#include "keylog/reports/bandfiles.h"
#include "keylog/reports/export.h"
#include "console/report.h"
#include "keylog/reports/summary.h"
#include "keylog/voice/voice.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/program.h"
#include "platform/screen.h"

enum { ExitFilesNotWritten = 1 };

// Reads a key with a-z made upper case.
static int ReadUpperKey() {
    int key = KeyRead();
    return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}

/* ---------------------------------------------------------------- dialog */

// Redraws the frame line of the log panel that the question covered (row 22, columns 10-57), leaving
// the cells beside it as they are.
static void RestorePanelLine() {
    ScreenWindow(10, 22, 58, 22);
    ScreenTextBackground(1);
    ScreenTextColor(7);
    ScreenGotoXY(1, 1);
    for (int i = 0; i < 47; i++) ScreenPutChar(GlyphSingleHorizontal);
    ScreenPutChar(GlyphSingleBottomRight);
}

// Asks whether to quit; Y runs the quit sequence, anything else puts the screen back.
void QuitDialog() {
    OpenWindow(10, 22, 48, 22, 4, 15);
    WriteAt(1, 1, 15, "   Do You really want to quit?  (Y/N)");
    int key = ReadUpperKey();
    if (key == 'Y') QuitSequence();
    if (key == 0) KeyRead();  // the second code of an extended key
    RestorePanelLine();
    PlaceEntryCursor();
}

/* -------------------------------------------------------------- farewell */

// A hundred dots in random colours, then the good-luck line typed out and the signature below it.
void DrawFarewell() {
    for (int i = 0; i < 100; i++) {
        ScreenTextColor(ClockRandom(15));
        int column = 1 + ClockRandom(79);
        ScreenGotoXY(column, 1 + ClockRandom(24));
        ScreenWriteText(".");
    }
    ScreenTextColor(3);
    int column = 1 + ClockRandom(40), row = 1 + ClockRandom(19);
    ScreenGotoXY(column, row);
    for (const char* p = "GOOD LUCK IN THE CONTEST !"; *p; p++) {
        ScreenPutChar((uint8_t)*p);
        ClockWait(10);
    }
    ScreenGotoXY(column + 22, row + 1);
    ScreenWriteText("73 de keylog");
}

/* -------------------------------------------------------------- settings */

// Writes the five settings lines through a temporary file; the new file is marked read-only.
void SaveSettings() {
    static const char name[] = "Vel_Brod.ini";
    ReportFile r;
    if (!ReportFileStart(&r, name)) return;
    char line[32];
    ReportFileLine(&r, Station.ownCall);
    // A category that is no digit is written as a space, so the band and mode still read back.
    char category = Station.category >= '0' && Station.category <= '9' ? Station.category : ' ';
    snprintf(line, sizeof line, "%d%d%c", Station.band, Station.modeCode, category);
    ReportFileLine(&r, line);
    ReportFileLine(&r, Texts.sentText);
    snprintf(line, sizeof line, "%d", Station.speedIndex);
    ReportFileLine(&r, line);
    snprintf(line, sizeof line, "%d", Station.portChoice);
    ReportFileLine(&r, line);
    if (ReportFileFinish(&r)) FileSetReadOnly(name, true);
}

/* -------------------------------------------------------------- sequence */

// Everything after Y, in order; the program ends here whatever a file did.
void QuitSequence() {
    OpenWindow(9, 22, 48, 22, 4, 14);
    WriteAt(1, 1, 14, " Do You need separate band files? (Y/N)");
    bool bandFiles = ReadUpperKey() == 'Y';
    OpenWindow(1, 1, ScreenCols, ScreenRows, 0, 7);
    DrawFarewell();
    StopVoiceKeyer();  // PTT released by the voice keyer before the port is put back
    RestoreKeyingPort();
    SaveSettings();
    WriteAt(31, 22, 7, "Writing Summary file...");
    WriteClosingBlock();
    WriteSummaryFiles();
    if (bandFiles) {
        WriteAt(31, 22, 7, " Writing band files... ");
        WriteBandFiles();
    }
    WriteExportFiles();  // last: it reads the log back in place of the table the files above were made from
    ClockWait(700);
    ResetScreen();
    char report[UnwrittenLineMax + 1];
    if (UnwrittenReport(report, sizeof report)) {
        ProgramAfterExitNote(report);
        ProgramExit(ExitFilesNotWritten);
    }
    ProgramExit(0);
}
