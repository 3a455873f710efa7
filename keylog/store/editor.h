// The log editor: browsing, correcting and deleting logged QSOs in the last-QSOs window.
#pragma once

enum {
    EditLineCapacity = 45,  // the edit line never holds more
    EditLineShown = 37,     // characters of the edit line on screen (a loaded QSO is this long)
    EditCursorMax = 38,     // the cursor's last place: just after the shown characters
    EditViewRows = 6,       // QSOs shown at a time
};

// One run of the log editor: the view, the QSO in hand and what has changed. Reset at each Alt+E.
struct LogEditorState {
    int top;          // number of the QSO on the first view row; QsoCount - 5 (0 or below) with fewer than six
    int row;          // selected view row 0-5: the QSO in hand is top + row, always 1..QsoCount
    int cursor;       // 1-based place in the edit line, at most its length + 1 and never past 38
    char line[EditLineCapacity + 1];  // the selected QSO as text: band, time, call, sent, received
    int key;          // the key being run: its character code, or its scan code for an extended key
    int loaded;       // number of the QSO the edit line was loaded from
    int loadedRow;    // the row as it was when the edit line was loaded
    int drawnTop;     // top as the view was last drawn
    int reasonRow;    // screen row where the reason a row is held stands, or 0
    bool rowEdited;   // the edit line changed since it was loaded
    bool movedUp;     // the key that left the row was Up
    bool logChanged;  // at least one QSO was changed or deleted
    bool lastDeleted; // a QSO deleted was the last one of the table at that moment
    bool redraw;      // the view must be drawn again (QSOs moved up after a deletion)
    bool done;        // leave the editor
    bool giveUp;      // it was left with Esc or Alt+X: a row that cannot be read back loses its change
};
extern LogEditorState LogEditor;

// Alt+E: edits the kept QSOs, then rewrites the log when anything changed. Refuses, with a
// one-line message and nothing changed, while logged QSOs are missing from the table.
void EditLog();

/* ------------------------------------------- shared by the editor's files */

// Carries out one key of the editor: a character code, or 256 + the scan code of an extended key.
void EditorRunKey(int key);
// Keeps the selection on a kept QSO, the view without rows past the last QSO and the cursor in the line.
void EditorClamp();
