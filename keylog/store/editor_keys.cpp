// The keys of the log editor: typing into the edit line, moving the cursor, moving through the
// log by rows and pages, blanking a QSO for deletion, and closing the editor.
#include <string.h>

#include "keylog/core/entry.h"
#include "keylog/core/tables.h"
#include "keylog/store/editor.h"

// Actions by character code and by the scan code of an extended key; empty codes do nothing.
static KeyAction EditorPlainKeys[256];
static KeyAction EditorExtendedKeys[256];
static bool EditorKeysBuilt;

/* ------------------------------------------------------------ edit line */

// The length of the edit line.
static int LineLength() { return (int)strlen(LogEditor.line); }

// The cursor's last place: just after the line's last character, and never past 38.
static int CursorLimit() {
    int limit = LineLength() + 1;
    return limit < EditCursorMax ? limit : EditCursorMax;
}

// A character of the edit line: inserted before the cursor; a full line drops its last character.
static void KeyInsert() {
    char* line = LogEditor.line;
    int len = LineLength();
    int at = LogEditor.cursor - 1;
    if (at > len) at = len;
    if (len == EditLineCapacity) len--;
    memmove(line + at + 1, line + at, (size_t)(len - at));
    line[at] = (char)LogEditor.key;
    line[len + 1] = 0;
    LogEditor.cursor = at + 2 < EditCursorMax ? at + 2 : EditCursorMax;
    LogEditor.rowEdited = true;
}

// Deletes the character at a 1-based place; false when the place is past the end.
static bool DeleteChar(int place) {
    int len = LineLength();
    if (place < 1 || place > len) return false;
    memmove(LogEditor.line + place - 1, LogEditor.line + place, (size_t)(len - place + 1));
    return true;
}

// Backspace: deletes the character left of the cursor.
static void KeyEraseLeft() {
    if (LogEditor.cursor <= 1) return;
    LogEditor.cursor--;
    if (DeleteChar(LogEditor.cursor)) LogEditor.rowEdited = true;
}

// Del: deletes the character at the cursor; nothing past the end.
static void KeyDelete() {
    if (DeleteChar(LogEditor.cursor)) LogEditor.rowEdited = true;
}

// Ctrl+Y, Alt+Y: the line becomes spaces, so the QSO is deleted when the row is left.
static void KeyBlankLine() {
    memset(LogEditor.line, ' ', 39);
    LogEditor.line[39] = 0;
    LogEditor.rowEdited = true;
}

// Home: the first character.
static void KeyHome() { LogEditor.cursor = 1; }

// End: the last shown character (the received exchange's end), or just after a shorter line.
static void KeyEnd() {
    int end = LineLength() + 1;
    LogEditor.cursor = end < EditLineShown ? end : EditLineShown;
}

// Left: one place back.
static void KeyLeft() {
    if (LogEditor.cursor > 1) LogEditor.cursor--;
}

// Right: one place on, never past the line's end.
static void KeyRight() {
    if (LogEditor.cursor < CursorLimit()) LogEditor.cursor++;
}

/* ---------------------------------------------------------------- moving */

// Up: the QSO before, scrolling the view at its first row.
static void KeyUp() {
    if (LogEditor.loaded <= 1) return;
    if (LogEditor.row > 0) LogEditor.row--;
    else LogEditor.top--;
    LogEditor.movedUp = true;
}

// Down: the QSO after, scrolling the view at its last row.
static void KeyDown() {
    if (LogEditor.row < EditViewRows - 1) LogEditor.row++;
    else if (LogEditor.top + 5 < QsoTable.count) LogEditor.top++;
}

// PgUp: the view a page back, the selected row kept; the first page stops at QSO 1.
static void KeyPageUp() {
    int t = LogEditor.top + 5;
    if (t <= 5) return;
    if (t <= 10) LogEditor.top = 1;
    else LogEditor.top -= 5;
}

// PgDn: the view a page on, the selected row kept; the last page ends with the last QSO.
static void KeyPageDown() {
    if (LogEditor.top + 10 < QsoTable.count) LogEditor.top += 5;
    else LogEditor.top = QsoTable.count - 5;
}

// Ctrl+End, Ctrl+PgDn: the last QSO.
static void KeyLastQso() {
    if (QsoTable.count >= 5) LogEditor.top = QsoTable.count - 5;
    LogEditor.row = 5;
}

// Ctrl+Home, Ctrl+PgUp: the first QSO, when the log is longer than the view.
static void KeyFirstQso() {
    if (QsoTable.count < EditViewRows) return;
    LogEditor.top = 1;
    LogEditor.row = 0;
}

// Enter, Alt+E: close the editor (the row in hand keeps its change).
static void KeyClose() { LogEditor.done = true; }

// Esc, Alt+X: close the editor too; a change the next start could not read back is given up.
static void KeyCloseOrGiveUp() {
    LogEditor.done = true;
    LogEditor.giveUp = true;
}

/* --------------------------------------------------------------- dispatch */

// Fills the two key tables.
static void BuildEditorKeyTables() {
    EditorPlainKeys[' '] = KeyInsert;
    EditorPlainKeys['.'] = KeyInsert;
    EditorPlainKeys['/'] = KeyInsert;
    for (int c = '0'; c <= ':'; c++) EditorPlainKeys[c] = KeyInsert;  // digits and ":"
    for (int c = 'A'; c <= 'Z'; c++) EditorPlainKeys[c] = KeyInsert;
    EditorPlainKeys[8] = KeyEraseLeft;        // Backspace
    EditorPlainKeys[13] = KeyClose;           // Enter
    EditorPlainKeys[25] = KeyBlankLine;       // Ctrl+Y
    EditorPlainKeys[27] = KeyCloseOrGiveUp;   // Esc
    EditorExtendedKeys[18] = KeyClose;        // Alt+E
    EditorExtendedKeys[21] = KeyBlankLine;    // Alt+Y
    EditorExtendedKeys[45] = KeyCloseOrGiveUp; // Alt+X: closes the editor only
    EditorExtendedKeys[71] = KeyHome;         // Home
    EditorExtendedKeys[72] = KeyUp;           // Up
    EditorExtendedKeys[73] = KeyPageUp;       // PgUp
    EditorExtendedKeys[75] = KeyLeft;         // Left
    EditorExtendedKeys[77] = KeyRight;        // Right
    EditorExtendedKeys[79] = KeyEnd;          // End
    EditorExtendedKeys[80] = KeyDown;         // Down
    EditorExtendedKeys[81] = KeyPageDown;     // PgDn
    EditorExtendedKeys[83] = KeyDelete;       // Del
    EditorExtendedKeys[117] = KeyLastQso;     // Ctrl+End
    EditorExtendedKeys[118] = KeyLastQso;     // Ctrl+PgDn
    EditorExtendedKeys[119] = KeyFirstQso;    // Ctrl+Home
    EditorExtendedKeys[132] = KeyFirstQso;    // Ctrl+PgUp
    EditorKeysBuilt = true;
}

// Carries out one key: plain keys upper-cased, extended keys (256 + scan code) by their scan code.
void EditorRunKey(int key) {
    if (!EditorKeysBuilt) BuildEditorKeyTables();
    bool extended = key >= 256;
    int code = (extended ? key - 256 : key) & 0xFF;
    if (!extended && code >= 'a' && code <= 'z') code -= 32;
    LogEditor.key = code;
    KeyAction action = extended ? EditorExtendedKeys[code] : EditorPlainKeys[code];
    if (action) action();
    EditorClamp();
}
