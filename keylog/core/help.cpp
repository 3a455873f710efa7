// The help panel: three pages of key help in the right area, Alt+H to show or hide, PgUp/PgDn to turn.
#include <stdio.h>

#include "console/console.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/state.h"
#include "keylog/core/worked.h"
#include "platform/screen.h"

enum {
    HelpLineCount = 49,
    HelpPageRows = 17,
    HelpPageStep = 16,
    HelpLastOffset = 32,
    HelpStyleFirst = 29,  // the two lines of the sending styles are red
    HelpStyleLast = 30,
};

// The help lines, 1-based; "\x18" and "\x19" are the screen's arrows up and down.
static const char* const HelpLines[HelpLineCount + 1] = {
    "",
    "Alt+B/V   Bands \x18\x19",       // 1
    "Alt+C Set CQ/S&P",
    "Alt+D Check Call",
    "Alt+E Edit Log",
    "Alt+H Help On/Off",               // 5
    "Alt+I Inc Rec_Number",
    "Alt+K Keyboard On/Off",
    "Alt+N Edit DATE",
    "     (WriteLog mode)",
    "Alt+Q Exit program",              // 10
    "Alt+S Edit CW speed",
    "Alt+T Edit CW MSGs",
    "Alt+W Clear QSO",
    "Alt+X Exit program",
    "Alt+Y Delete  last",              // 15
    "       logged QSO",
    "Alt+F1/F2 Bands \x18\x19",
    "Alt+F9    CW Speed \x19",
    "Alt+F10   CW Speed \x18",
    "Alt+Ins   Edit Sent_NR",          // 20
    "Alt+PgUp  Sent_NR \x18",
    "Alt+PgDwn Sent_NR \x19",
    "Alt+0 Edit manner of",
    "        sending \"0\"",
    "Ctrl+S    Sound On/Off",          // 25
    "Ctrl+T    Edit Time",
    "     (WriteLog mode)",
    "Ctrl+W    Clear QSO",
    "Ctrl+Ins  DRAV/PELK",
    "        sending styles",          // 30
    "Ctrl+Enter Logging QSO",
    "          (no sending)",
    "F1-F10 Send CW texts",
    " F10   CQ AutoSender",
    " F11   Set CQ/S&P",               // 35
    " F12   Logging QSO",
    "       (no sending)",
    " \x18 \x19   CW speed  \x18\x19",
    " Ins   Send STN + NR",
    "  +    Send \"TU\"+OWN",          // 40
    "       and logging QSO",
    "  -    Send \"TU\"+ NR",
    "       and logging QSO",
    "  \\    Send \"?\"",
    "  *    Half-baud send",           // 45
    " Esc  Delete Stn/Rec",
    "     or stop sending",
    "Alt+U Back the QSO",
    "      Alt+Y deleted",
};

// Draws the help page at the current offset: 17 lines on light grey, the style lines in red.
void ShowHelp() {
    OpenWindow(58, 2, 80, 18, 7, 0);
    // Written in a window one row taller: a line that fills the last row (" Ctrl+Enter Logging QSO" on
    // the keyboard sender's second page) then wraps below instead of scrolling the page up.
    ScreenWindow(58, 2, 80, 19);
    char text[32];
    for (int r = 1; r <= HelpPageRows; r++) {
        int line = r + Entry.helpOffset;
        if (line < 1 || line > HelpLineCount) continue;
        snprintf(text, sizeof text, " %s", HelpLines[line]);
        WriteAt(1, r, line == HelpStyleFirst || line == HelpStyleLast ? 4 : 0, text);
    }
    ScreenTextColor(1);
    PlaceEntryCursor();
}

// Alt+H: shows the panel at its first page, or hides it and lets the partial check use the area again.
void ToggleHelp() {
    if (!Entry.helpShown) {
        Entry.helpShown = true;
        OpenWindow(58, 1, 80, 1, 0, 14);
        ScreenWriteText(" PgUp ");
        ScreenPutChar(24);
        ScreenWriteText("        PgDwn ");
        ScreenPutChar(25);
        if (!Entry.dupe) OpenWindow(58, 19, 80, 20, 1, 7);
        Entry.helpOffset = 0;
        ShowHelp();
        return;
    }
    Entry.helpShown = false;
    OpenWindow(58, 1, 80, 1, 1, 7);
    ScreenWriteText("          Alt+H = Help");
    ScreenTextBackground(7);
    CheckDupe();
}

// PgUp (-1) or PgDn (+1) while the panel is shown; nothing past the first or the last page.
void StepHelpPage(int direction) {
    if (!Entry.helpShown) return;
    int offset = Entry.helpOffset + (direction < 0 ? -HelpPageStep : HelpPageStep);
    if (offset < 0 || offset > HelpLastOffset) return;
    Entry.helpOffset = offset;
    ShowHelp();
}
