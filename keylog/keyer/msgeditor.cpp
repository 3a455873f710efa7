// The CW message editor: the thirteen messages edited on screen and saved to "Texts.lst".
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "console/console.h"
#include "console/report.h"
#include "keylog/core/opscreen.h"
#include "keylog/keyer/keyer.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/screen.h"

enum { EditedCount = 13, UnderscoreCount = 56 };

// Scan codes of the editor's extended keys.
enum {
    ScanAltT = 20, ScanAltX = 45, ScanHome = 71, ScanUp = 72, ScanLeft = 75, ScanRight = 77, ScanEnd = 79,
    ScanDown = 80, ScanDel = 83, ScanCtrlEnd = 117, ScanCtrlPgDn = 118, ScanCtrlHome = 119, ScanCtrlPgUp = 132,
};

// Where the editor is: the line, the cursor in it, and whether the operator has left.
struct MessageEditState {
    int line;       // 1-13
    int cursor;     // 1 .. length + 1
    bool done;      // Enter, Esc, Alt+T or Alt+X was pressed
    char text[MessageCapacity + 1];  // the line being edited
};
static MessageEditState Edit;

/* ------------------------------------------------------------- screen */

// The title, the frame, the legend, the key labels and the messages 2-13 (the first is drawn by the loop).
static void DrawEditor() {
    OpenWindow(58, 2, 80, 20, 3, 0);
    WriteAt(1, 1, 0, " SENDING TEXTs EDITION:");
    DrawSingleFrame(1, 2, 23, 17, 0);
    WriteAt(1, 18, 0, " $ = OwnCall,  @ = Stn");
    WriteAt(1, 19, 0, " # = SentNr, + speed -");
    static const char* const labels[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10",
                                         " +", " -", " \\", "Ins"};
    for (int k = 1; k <= 14; k++) WriteAt(2, 2 + k, 0, labels[k - 1]);
    for (int k = 2; k <= EditedCount; k++) WriteAt(6, 2 + k, 0, MessageTable[k]);
    WriteAt(6, 16, 0, "= F5 + F2");
}

// Shows the line being edited, one space after it wiping a deleted last character, the cursor in it.
static void DrawEditLine() {
    ScreenWindow(63, Edit.line + 3, 80, Edit.line + 3);
    ScreenTextBackground(3);
    ScreenTextColor(0);
    ScreenGotoXY(1, 1);
    ScreenWriteText(Edit.text);
    ScreenPutChar(' ');
    ScreenGotoXY(Edit.cursor, 1);
}

/* ---------------------------------------------------------------- keys */

// True for the characters a message may hold.
static bool MessageChar(int key) {
    return key == ' ' || key == '$' || key == '#' || key == '@' || key == '+' || key == '-' || key == '/' ||
           key == '?' || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z');
}

// One extended key of the editor.
static void EditExtended(int scan) {
    int len = (int)strlen(Edit.text);
    switch (scan) {
        case ScanAltT:
        case ScanAltX: Edit.done = true; break;
        case ScanHome: Edit.cursor = 1; break;
        case ScanLeft:
            if (Edit.cursor > 1) Edit.cursor--;
            break;
        case ScanRight:
            if (Edit.cursor <= len) Edit.cursor++;
            break;
        case ScanEnd: Edit.cursor = len + 1; break;
        case ScanDel:
            if (Edit.cursor <= len)
                memmove(Edit.text + Edit.cursor - 1, Edit.text + Edit.cursor, (size_t)(len - Edit.cursor + 1));
            break;
        case ScanUp:
            if (Edit.line > 1) Edit.line--;
            break;
        case ScanDown:
            if (Edit.line < EditedCount) Edit.line++;
            break;
        case ScanCtrlHome:
        case ScanCtrlPgUp: Edit.line = 1; break;
        case ScanCtrlEnd:
        case ScanCtrlPgDn: Edit.line = EditedCount; break;
        default: break;
    }
}

// One key of the editor.
static void EditKey(int key) {
    int len = (int)strlen(Edit.text);
    if (key == 0) {
        EditExtended(KeyRead());
    } else if (MessageChar(key)) {
        if (len >= MessageCapacity) return;
        memmove(Edit.text + Edit.cursor, Edit.text + Edit.cursor - 1, (size_t)(len - Edit.cursor + 2));
        Edit.text[Edit.cursor - 1] = (char)key;
        Edit.cursor++;
    } else if (key == 8) {
        if (len == 0 || Edit.cursor <= 1) return;
        Edit.cursor--;
        memmove(Edit.text + Edit.cursor - 1, Edit.text + Edit.cursor, (size_t)(len - Edit.cursor + 1));
    } else if (key == 13 || key == 27) {
        Edit.done = true;
    }
}

// Edits one line until the operator moves to another or leaves; the line is stored without trailing spaces.
static void EditOneLine() {
    int line = Edit.line;
    snprintf(Edit.text, sizeof Edit.text, "%s", MessageTable[line]);
    int len = (int)strlen(Edit.text);
    if (Edit.cursor > len + 1) Edit.cursor = len + 1;
    while (Edit.line == line && !Edit.done) {
        DrawEditLine();
        int key = KeyRead();
        EditKey(key >= 'a' && key <= 'z' ? key - 32 : key);
    }
    len = (int)strlen(Edit.text);
    while (len > 0 && Edit.text[len - 1] == ' ') Edit.text[--len] = 0;
    snprintf(MessageTable[line], MessageCapacity + 1, "%s", Edit.text);
}

/* ---------------------------------------------------------------- file */

// Writes "Texts.lst" in the loader's form; the old file stays whole until the new one is complete.
// False when it could not be written: the old file stays, and the failure is kept for the report at the end.
static bool WriteTexts() {
    static const char name[] = "Texts.lst";
    TextFile f;
    bool ok = FileCreateAtomicThroughLinks(&f, name);
    char line[40];
    for (int k = 1; ok && k <= EditedCount; k++) {
        if (k <= 9) snprintf(line, sizeof line, "F%d:  %s", k, MessageTable[k]);
        else if (k == 10) snprintf(line, sizeof line, "F10: %s", MessageTable[k]);
        else snprintf(line, sizeof line, " %c : %s", k == 11 ? '+' : k == 12 ? '-' : '\\', MessageTable[k]);
        ok = FileWriteLine(&f, line);
    }
    char underscores[UnderscoreCount + 1];
    memset(underscores, '_', UnderscoreCount);
    underscores[UnderscoreCount] = 0;
    ok = ok && FileWriteLine(&f, "Ins = F5 + F2") && FileWriteLine(&f, underscores) && FileWriteLine(&f, "") &&
         FileWriteLine(&f, underscores) && FileCommit(&f);
    ForgetUnwritten(name);  // a save that works makes an earlier failure history
    if (ok) return true;
    int error = FileError() ? FileError() : EIO;
    FileAbandon(&f);
    NoteUnwritten(name, error);  // named again, with its reason, after the screen is restored at the end
    return false;
}

// The one line that says the texts were not saved: the old file stays, the new texts serve this run.
static void ShowTextsNotSaved() {
    OpenWindow(58, 2, 80, 2, 4, 14);
    ScreenWriteText(" Texts.lst NOT SAVED");
}

// Alt+T: the editor; every way out stores the texts, rebuilds entry 15 and rewrites "Texts.lst". A file that
// cannot be written ends nothing: the operator is told in one line and the contest goes on with the new texts.
void EditMessages() {
    DrawEditor();
    Edit.line = 1;
    Edit.cursor = (int)strlen(MessageTable[1]) + 1;
    Edit.done = false;
    while (!Edit.done) EditOneLine();
    char joined[40];
    snprintf(joined, sizeof joined, "%s %s", MessageTable[5], MessageTable[2]);
    snprintf(MessageTable[15], MessageCapacity + 1, "%s", joined);
    bool saved = WriteTexts();
    OpenWindow(58, 2, 80, 20, 1, 1);
    if (!saved) ShowTextsNotSaved();
    ScreenTextBackground(7);
    ScreenTextColor(1);
    PlaceEntryCursor();
}
