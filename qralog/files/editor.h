// The log editor (Alt+E): five QSOs of the in-memory log at a time, one of them as an edit line,
// and the rewrite of the log file and every counter after a change.
#pragma once

#include "qralog/core/files.h"  // EditLog

namespace qra {

enum {
    EditViewRows = 5,       // list rows shown at a time
    EditLineCapacity = 45,  // the edit line never holds more
    EditPositionMax = 42,   // the last edit position (just after the received exchange)
};

// One run of the editor, reset at each Alt+E.
struct QraEditorState {
    int top;          // log index shown on the first list row; 0 or below with fewer than five QSOs
    int row;          // list row 0-4 of the QSO in hand: the QSO is top + row, always 1..count
    int position;     // 1-based edit position, never past the line's end + 1 nor past 42
    char line[EditLineCapacity + 1];  // the QSO in hand as text: mode, band, time, call, sent, received
    int loadedTop;    // top and row as they were when the line was loaded
    int loadedRow;
    int drawnTop;     // top as the list was last drawn
    int shownLength;  // the longest the edit line has been on its row since it was loaded
    bool redraw;      // the list must be drawn again (QSOs moved after a deletion)
    bool done;        // leave the editor
    bool giveUp;      // it was left with Esc or Alt+X: a line that cannot be read back loses its change
    bool changed;     // the edit line was altered since it was loaded
    bool modified;    // at least one QSO was changed or deleted since the editor opened
    bool reasonShown; // the reason a line is held stands on the editor's first row
};
extern QraEditorState QraEditor;

// Carries out one key of the editor (a plain key upper-cased, or FilesExtended + a scan code),
// then keeps the selection, the view and the edit position in bounds.
void EditorRunKey(int key);
// Keeps the selection on a QSO in memory, the view without rows past the last QSO and the edit
// position inside the line; closes the editor when the log is empty.
void EditorClamp();
// Puts the edit line into the QSO it was loaded from, or deletes that QSO when the line holds fewer
// than two words.
void EditorApplyLine();
// The field (2 band, 3 time, 4 call, 5 sent, or where a typed word pushed the others along) to correct
// before the edit line may be stored, because the next start could not read its log line back as the
// QSO it shows; 0 when it may be stored. reason (when given) gets "BAND?", "TIME?", "CALL?" or "FIELDS?".
int EditorUnreadableField(const char** reason = nullptr);

// Rebuilds the counters, the worked table, the tours and the log file from the in-memory log; the
// log file is a temporary file until complete. Refuses (false, nothing changed) while QSOs of the
// log file are missing from memory.
bool RewriteQraLog();
// Appends the log line of QSO index, about to be deleted, to base name + ".del", synced; false when it
// cannot be kept there.
bool KeepDeletedQso(int index);
// Tells the operator, on one line over the last QSOs, that the log was not rewritten (rewriteError) and
// why; any key goes on.
void ShowRewriteFailure();
// Scores QSO index of the in-memory log again on band and writes its log line to the new log.
void RewriteQso(int index, int band);

}  // namespace qra
