// The one-line input field: letters, digits, space and "/", with the cursor keys of a line editor.
#include "console/field.h"

#include <string.h>

#include "console/text.h"
#include "console/window.h"
#include "platform/keys.h"
#include "platform/program.h"
#include "platform/screen.h"

// Key codes the field knows: plain keys, then the scan codes that follow a 0.
enum {
    FieldKeyExtended = 0,
    FieldKeyBackspace = 8,
    FieldKeyEnter = 13,
    FieldKeyEsc = 27,
    FieldScanAltX = 45,
    FieldScanHome = 71,
    FieldScanLeft = 75,
    FieldScanRight = 77,
    FieldScanEnd = 79,
    FieldScanDel = 83,
};

// The edit in hand: the caller's text and the 1-based edit position.
struct FieldEdit {
    char* text;  // NUL-terminated, at most limit characters
    int limit;   // the field width, never above FieldCapacity
    int pos;     // 1 .. length+1
};

/* ------------------------------------------------------------ text edits */

// True for the characters a field takes: space, "/", 0-9, A-Z.
static bool FieldTakes(int code) {
    return code == ' ' || code == '/' || (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z');
}

// Inserts a character at the edit position while the text is shorter than the field.
static void FieldInsert(FieldEdit* e, char ch) {
    int len = (int)strlen(e->text);
    if (len >= e->limit) return;
    char* at = e->text + e->pos - 1;
    memmove(at + 1, at, (size_t)(len - (e->pos - 1) + 1));
    *at = ch;
    e->pos++;
}

// Deletes the character at a 1-based place, if there is one.
static void FieldDeleteAt(FieldEdit* e, int place) {
    int len = (int)strlen(e->text);
    if (place < 1 || place > len) return;
    char* at = e->text + place - 1;
    memmove(at, at + 1, (size_t)(len - place + 1));
}

/* ------------------------------------------------------------------- keys */

// An extended key: Alt+X ends the program; the cursor keys move; Del deletes.
static void FieldExtendedKey(FieldEdit* e, int scan) {
    int len = (int)strlen(e->text);
    switch (scan) {
        case FieldScanAltX:
            ResetScreen();
            ProgramExit(0);  // does not return
        case FieldScanHome: e->pos = 1; break;
        case FieldScanLeft: if (e->pos > 1) e->pos--; break;
        case FieldScanRight: if (e->pos < len + 1) e->pos++; break;
        case FieldScanEnd: e->pos = len + 1; break;
        case FieldScanDel: FieldDeleteAt(e, e->pos); break;
        default: break;
    }
}

// A plain key (already upper case): a character to insert, Backspace or Esc.
static void FieldPlainKey(FieldEdit* e, int code) {
    if (FieldTakes(code)) {
        FieldInsert(e, (char)code);
    } else if (code == FieldKeyBackspace) {
        if (e->text[0] != 0 && e->pos > 1) {
            FieldDeleteAt(e, e->pos - 1);
            e->pos--;
        }
    } else if (code == FieldKeyEsc) {
        e->text[0] = 0;
        e->pos = 1;
    }
}

/* ------------------------------------------------------------- the field */

// Edits text at (column,row) in up to width characters; returns on Enter with a non-empty
// text, leaving the one-row field window current. Alt+X resets the screen and ends the program.
void EditField(int column, int row, int width, int background, int foreground, char text[FieldCapacity + 1]) {
    text[FieldCapacity] = 0;
    FieldEdit e = {text, width < FieldCapacity ? width : FieldCapacity, (int)strlen(text) + 1};
    for (;;) {
        // The window is one cell wider than the field, so a full field never touches its last cell.
        OpenWindow(column, row, column + width, row, background, foreground);
        ScreenWriteText(text);
        ScreenGotoXY(e.pos, 1);
        int lenBefore = (int)strlen(text);
        int code = KeyRead();
        if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
        if (code == FieldKeyExtended)
            FieldExtendedKey(&e, KeyRead());
        else
            FieldPlainKey(&e, code);
        if (code == FieldKeyEnter && lenBefore > 0) return;
    }
}

// The own-call field of both start-ups: a call of spaces only is refused (the field is emptied and stays
// open), and the call is kept without the spaces around it, so no file is named by spaces alone.
void EditOwnCall(int background, int foreground, char text[FieldCapacity + 1]) {
    for (;;) {
        EditField(34, 8, OwnCallWidth, background, foreground, text);
        TrimSpaces(text);
        if (text[0]) return;
    }
}
