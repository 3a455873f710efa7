// The keys of the log editor: typing into the edit line, moving the edit position, moving through
// the log by rows and pages, and closing the editor.
#include <string.h>

#include "qralog/core/state.h"
#include "qralog/files/editor.h"
#include "qralog/files/input.h"

namespace qra {

// An action of the editor's keys.
typedef void (*EditorAction)(int code);

// Actions by character code and by the scan code of an extended key; empty codes do nothing.
static EditorAction EditorPlainKeys[256];
static EditorAction EditorExtendedKeys[256];
static bool EditorKeysBuilt;

/* ------------------------------------------------------------- edit line */

// The length of the edit line.
static int LineLength() { return (int)strlen(QraEditor.line); }

// Inserts a character at the edit position (appended when the position is past the end); a line
// that grows past 45 characters loses its last one.
static void InsertChar(char c) {
    char* line = QraEditor.line;
    int len = LineLength();
    if (len == EditLineCapacity) line[--len] = 0;  // room for the new character inside the buffer
    int at = QraEditor.position - 1 < len ? QraEditor.position - 1 : len;
    memmove(line + at + 1, line + at, (size_t)(len - at + 1));
    line[at] = c;
    line[EditLineCapacity] = 0;
    QraEditor.position++;
    QraEditor.changed = true;
}

// Space, digits, "?", "/" and letters: inserted while the position is below 42.
static void KeyInsert(int code) {
    if (QraEditor.position < EditPositionMax) InsertChar((char)code);
}

// ".": only at position 5, the dot of a band.
static void KeyDot(int code) {
    if (QraEditor.position == 5) InsertChar((char)code);
}

// ":": only at position 10, the colon of a time.
static void KeyColon(int code) {
    if (QraEditor.position == 10) InsertChar((char)code);
}

// Deletes the character at a 1-based place; false when there is none.
static bool DeleteChar(int place) {
    int len = LineLength();
    if (place < 1 || place > len) return false;
    memmove(QraEditor.line + place - 1, QraEditor.line + place, (size_t)(len - place + 1));
    return true;
}

// Backspace: the character before the position, while the line holds more than one.
static void KeyBackspace(int) {
    if (LineLength() <= 1 || QraEditor.position <= 1) return;
    if (DeleteChar(QraEditor.position - 1)) QraEditor.changed = true;
    QraEditor.position--;
}

// Del: the character at the position; nothing past the end.
static void KeyDelete(int) {
    if (DeleteChar(QraEditor.position)) QraEditor.changed = true;
}

// Home: the first character.
static void KeyHome(int) { QraEditor.position = 1; }

// Left: one place back.
static void KeyLeft(int) {
    if (QraEditor.position > 1) QraEditor.position--;
}

// Right: one place on, up to 42 (the bounds keep it at the line's end).
static void KeyRight(int) {
    if (QraEditor.position < EditPositionMax) QraEditor.position++;
}

// End: position 42 (the bounds keep it at the line's end).
static void KeyEnd(int) { QraEditor.position = EditPositionMax; }

/* ---------------------------------------------------------------- moving */

// Up: the QSO before, scrolling the list at its first row.
static void KeyUp(int) {
    if (QraEditor.top + QraEditor.row <= 1) return;
    if (QraEditor.row > 0) QraEditor.row--;
    else QraEditor.top--;
}

// Down: the QSO after, scrolling the list at its last row.
static void KeyDown(int) {
    if (QraEditor.row < EditViewRows - 1) QraEditor.row++;
    else if (QraEditor.top + 4 < QraLogTable.count) QraEditor.top++;
}

// PgUp: the list five QSOs back; the first page starts at QSO 1.
static void KeyPageUp(int) {
    if (QraEditor.top <= 1) return;
    if (QraEditor.top <= 5) QraEditor.top = 1;
    else QraEditor.top -= 5;
}

// PgDn: the list five QSOs on; the last page ends with the last QSO.
static void KeyPageDown(int) {
    if (QraEditor.top + 10 < QraLogTable.count) QraEditor.top += 5;
    else QraEditor.top = QraLogTable.count - 4;
}

// Ctrl+End, Ctrl+PgDn: the last QSO.
static void KeyLastQso(int) {
    if (QraLogTable.count >= 4) QraEditor.top = QraLogTable.count - 4;
    QraEditor.row = 4;
}

// Ctrl+Home, Ctrl+PgUp: the first QSO, when the log is longer than the list.
static void KeyFirstQso(int) {
    if (QraLogTable.count < EditViewRows) return;
    QraEditor.top = 1;
    QraEditor.row = 0;
}

// Enter, Alt+E: close the editor (the line in hand keeps its change).
static void KeyClose(int) { QraEditor.done = true; }

// Esc, Alt+X: close the editor too; a change the next start could not read back is given up.
static void KeyCloseOrGiveUp(int) {
    QraEditor.done = true;
    QraEditor.giveUp = true;
}

/* -------------------------------------------------------------- dispatch */

// Fills the two key tables.
static void BuildEditorKeyTables() {
    EditorPlainKeys[' '] = KeyInsert;
    for (int c = '0'; c <= '9'; c++) EditorPlainKeys[c] = KeyInsert;
    for (int c = 'A'; c <= 'Z'; c++) EditorPlainKeys[c] = KeyInsert;
    EditorPlainKeys['?'] = KeyInsert;
    EditorPlainKeys['/'] = KeyInsert;
    EditorPlainKeys['.'] = KeyDot;
    EditorPlainKeys[':'] = KeyColon;
    EditorPlainKeys[FilesKeyBackspace] = KeyBackspace;  // Backspace
    EditorPlainKeys[FilesKeyEnter] = KeyClose;          // Enter
    EditorPlainKeys[FilesKeyEsc] = KeyCloseOrGiveUp;    // Esc
    EditorExtendedKeys[18] = KeyClose;                  // Alt+E
    EditorExtendedKeys[45] = KeyCloseOrGiveUp;          // Alt+X: closes the editor only
    EditorExtendedKeys[71] = KeyHome;                   // Home
    EditorExtendedKeys[72] = KeyUp;                     // Up
    EditorExtendedKeys[73] = KeyPageUp;                 // PgUp
    EditorExtendedKeys[75] = KeyLeft;                   // Left
    EditorExtendedKeys[77] = KeyRight;                  // Right
    EditorExtendedKeys[79] = KeyEnd;                    // End
    EditorExtendedKeys[80] = KeyDown;                   // Down
    EditorExtendedKeys[81] = KeyPageDown;               // PgDn
    EditorExtendedKeys[83] = KeyDelete;                 // Del
    EditorExtendedKeys[117] = KeyLastQso;               // Ctrl+End
    EditorExtendedKeys[118] = KeyLastQso;               // Ctrl+PgDn
    EditorExtendedKeys[119] = KeyFirstQso;              // Ctrl+Home
    EditorExtendedKeys[132] = KeyFirstQso;              // Ctrl+PgUp
    EditorKeysBuilt = true;
}

// Carries out one key, then keeps the selection, the view and the edit position in bounds.
void EditorRunKey(int key) {
    if (!EditorKeysBuilt) BuildEditorKeyTables();
    bool extended = key >= FilesExtended;
    int code = (extended ? key - FilesExtended : key) & 0xFF;
    if (!extended && code >= 'a' && code <= 'z') code -= 'a' - 'A';
    EditorAction action = extended ? EditorExtendedKeys[code] : EditorPlainKeys[code];
    if (action) action(code);
    EditorClamp();
}

}  // namespace qra
