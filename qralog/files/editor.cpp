// The log editor: five QSOs of the in-memory log in the last-QSOs window, one of them as an edit
// line. Changes go into the in-memory log as rows are left; the log file, the counters, the worked
// table and the tours are rebuilt once, when the editor closes after a change.
//
// The selection always stays on a QSO in memory and the list never shows a row past the last one,
// also after deletions, so a deletion can only remove the QSO the operator sees.
#include "qralog/files/editor.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "platform/screen.h"
#include "qralog/core/opscreen.h"
#include "qralog/core/record.h"
#include "qralog/core/state.h"
#include "qralog/files/input.h"

namespace qra {

QraEditorState QraEditor;

enum {
    Blue = 1, Cyan = 3, Red = 4, LightGrey = 7, White = 15, FirstListRow = 16, ListLeft = 5, ListRight = 55,
    ReasonColumn = 18,  // on the editor's first row, after " LOG EDITION:"
};

/* ---------------------------------------------------------------- bounds */

// A value kept within low..high.
static int Within(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// Keeps the selection on a QSO in memory, the view on the log and the edit position in the line.
// With fewer than five QSOs they fill the list from its last row; otherwise the list holds five QSOs.
void EditorClamp() {
    int count = QraLogTable.count;
    if (count < 1) {
        QraEditor.done = true;
        return;
    }
    int selected = Within(QraEditor.top + QraEditor.row, 1, count);
    int lowest = count < EditViewRows ? count - 4 : (selected - 4 > 1 ? selected - 4 : 1);
    int highest = count < EditViewRows ? count - 4 : (count - 4 < selected ? count - 4 : selected);
    QraEditor.top = Within(QraEditor.top, lowest, highest);
    QraEditor.row = selected - QraEditor.top;
    int end = (int)strlen(QraEditor.line) + 1;
    QraEditor.position = Within(QraEditor.position, 1, end < EditPositionMax ? end : EditPositionMax);
}

/* ------------------------------------------------------------------ view */

// Writes the characters from..to (1-based) of a text, as far as it goes.
static void WritePart(const char* text, int from, int to) {
    int len = (int)strlen(text);
    if (to > len) to = len;
    if (from <= to) ScreenWrite(text + from - 1, to - from + 1);
}

// The five list rows, QSOs top to top + 4; rows without a QSO stay empty. A row never reaches the
// window's last cell, so the list does not scroll.
static void DrawList() {
    OpenWindow(ListLeft, FirstListRow, ListRight, FirstListRow + EditViewRows - 1, Cyan, White);
    for (int r = 0; r < EditViewRows; r++) {
        int i = QraEditor.top + r;
        if (i >= 1 && i <= QraLogTable.count) {
            const char* entry = QraLogTable.entries[i]->text;
            WritePart(entry, 7, 18);
            ScreenWriteText("   ");
            WritePart(entry, 19, 53);
        }
        if (r < EditViewRows - 1) ScreenNewLine();
    }
    QraEditor.drawnTop = QraEditor.top;
    QraEditor.redraw = false;
}

// Loads the selected QSO into the edit line, its fields in the columns of the list row.
static void LoadLine() {
    const char* entry = QraLogTable.entries[QraEditor.top + QraEditor.row]->text;
    char e[EntryTextCapacity + 1];
    PadText(entry, EntryTextCapacity, e);
    snprintf(QraEditor.line, sizeof QraEditor.line, "%.2s %.3s %.5s    %.12s %.3s  %.7s ", e + 6, e + 9, e + 13,
             e + 19, e + 32, e + 37);
    QraEditor.loadedTop = QraEditor.top;
    QraEditor.loadedRow = QraEditor.row;
    QraEditor.shownLength = (int)strlen(QraEditor.line);
    QraEditor.changed = false;
    EditorClamp();
}

// Writes the edit line over its list row with the cursor at the edit position. The row's points
// stay beside the line; cells a shorter line no longer covers are blanked.
static void DrawEditLine() {
    int row = FirstListRow + QraEditor.row;
    ScreenWindow(ListLeft, row, ListRight, row);
    ScreenTextBackground(Cyan);
    ScreenTextColor(White);
    int len = (int)strlen(QraEditor.line);
    if (len > QraEditor.shownLength) QraEditor.shownLength = len;
    ScreenWriteText(QraEditor.line);
    for (int i = len; i < QraEditor.shownLength; i++) ScreenPutChar(' ');
    ScreenGotoXY(QraEditor.position, 1);
}

/* -------------------------------------------------------------- applying */

// The six fields of an edit line, each cut and padded to its width.
struct EditedFields {
    char mode[3], band[4], time[6], call[CallCapacity + 1], sent[SentCapacity + 1], rcvd[RcvdCapacity + 1];
    char words[7][NextFieldCapacity + 1];  // the six fields and a word after them as typed (empty when the
                                           // line has fewer)
};

// Splits the edit line into its words. The line is padded with spaces first, so its last word is
// followed by a space however long the line is.
static void SplitLine(EditedFields* f) {
    char line[EditLineCapacity + 48];
    snprintf(line, sizeof line, "%s%40s", QraEditor.line, "");
    for (auto& w : f->words) NextField(line, w);
    PadText(f->words[0], 2, f->mode);
    PadText(f->words[1], 3, f->band);
    PadText(f->words[2], 5, f->time);
    PadText(f->words[3], CallCapacity, f->call);
    PadText(f->words[4], SentCapacity, f->sent);
    char rcvd[NextFieldCapacity + 8];
    snprintf(rcvd, sizeof rcvd, "%s     ", f->words[5][0] ? f->words[5] : "?");
    PadText(rcvd, RcvdCapacity, f->rcvd);
}

// True when the line holds fewer than two words: its QSO is deleted.
static bool DeletesQso(const EditedFields& f) { return f.words[1][0] == 0; }

// True when a word equals a text of the loaded entry without its trailing spaces.
static bool SameWord(const char* word, const char* entryText, int width) {
    int n = width;
    while (n > 0 && entryText[n - 1] == ' ') n--;
    return (int)strlen(word) == n && memcmp(word, entryText, (size_t)n) == 0;
}

// True when the operator removed the call's characters: the words are found by spaces, so the sent
// number would stand as the call and the received exchange as the sent number.
static bool CallBlanked(const EditedFields& f) {
    int k = QraEditor.loadedTop + QraEditor.loadedRow;
    if (k < 1 || k > QraLogTable.count || !strchr(f.words[2], ':')) return false;  // a removed time is no blanked call
    char e[EntryTextCapacity + 1];
    PadText(QraLogTable.entries[k]->text, EntryTextCapacity, e);
    return e[19] != ' ' && SameWord(f.words[3], e + 32, 3) && SameWord(f.words[4], e + 37, 7);
}

// The first field that differs from the QSO as it was loaded (1 mode to 6 received), or 7 (the word
// after the fields) when none does: where a word typed into a field pushed the later ones along.
static int FirstMovedField(const EditedFields& f) {
    int k = QraEditor.loadedTop + QraEditor.loadedRow;
    if (k < 1 || k > QraLogTable.count) return 7;
    char e[EntryTextCapacity + 1];
    PadText(QraLogTable.entries[k]->text, EntryTextCapacity, e);
    const struct {
        int column, width;
    } loaded[] = {{6, 2}, {9, 3}, {13, 5}, {19, 12}, {32, 3}, {37, 7}};
    for (int w = 0; w < 6; w++)
        if (!SameWord(f.words[w], e + loaded[w].column, loaded[w].width)) return w + 1;
    return 7;
}

// The field the next start could not read back as the QSO the line shows, with its reason, or 0. The
// start finds the fields by spaces and reads a line only with a band where the band stands, a time
// where the time stands, and no "SCORE" before its first ":"; so the band must be a band, the time a
// time of the day, call and sent number there, and the line must hold no more words than its fields
// (a space typed into a call would split it in two).
static int UnreadableOf(const EditedFields& f, const char** reason) {
    *reason = "FIELDS?";
    if (DeletesQso(f)) return 0;
    if (!IsBandWord(f.words[1])) {
        *reason = "BAND?";
        return 2;
    }
    *reason = "CALL?";
    if (CallBlanked(f)) return 4;  // the call is typed again, or the whole line deleted
    *reason = "TIME?";
    if (!StartsWithDayTime(f.words[2])) return 3;
    *reason = "CALL?";
    if (f.words[3][0] == 0) return 4;
    *reason = "FIELDS?";
    if (f.words[4][0] == 0) return 5;
    const struct {
        const char* text;
        int field;
    } written[] = {{f.mode, 1}, {f.time, 3}, {f.call, 4}, {f.sent, 5}, {f.rcvd, 6}};
    bool colon = false;
    for (auto& w : written) {
        if (!colon && IsScoreLine(w.text)) return w.field;
        if (strchr(w.text, ':')) colon = true;
    }
    if (f.words[6][0]) return FirstMovedField(f);
    return colon ? 0 : 3;
}

// The field to correct before the edit line may be stored, or 0; reason gets the short text that says why.
int EditorUnreadableField(const char** reason) {
    EditedFields f;
    SplitLine(&f);
    const char* why;
    int bad = UnreadableOf(f, &why);
    if (reason) *reason = why;
    return bad;
}

// The 1-based place in the edit line where word n begins; when the line has fewer words, the place
// one space after its last word.
static int WordPlace(int n) {
    const char* line = QraEditor.line;
    int len = (int)strlen(line), i = 0, lastEnd = 0;
    for (int word = 1;; word++) {
        while (i < len && line[i] == ' ') i++;
        if (i == len) return lastEnd + 2;
        if (word >= n) return i + 1;
        while (i < len && line[i] != ' ') i++;
        lastEnd = i;
    }
}

// Writes the reason a line is held, or spaces over it, on the editor's first row after " LOG EDITION:".
static void WriteHoldReason(const char* text) {
    ScreenWindow(ReasonColumn, 15, ReasonColumn + 9, 15);  // wider than the text: a write into a window's
    ScreenTextBackground(Cyan);                            // last cell scrolls it
    ScreenTextColor(White);
    ScreenClear();
    ScreenWriteText(text);
    QraEditor.reasonShown = text[0] != 0;
}

// Keeps the row in hand when the key that left it would store a QSO the next start cannot read
// back: the row and the page stay, the cursor goes to the field to correct and the reason stands
// on the editor's first row. Esc and Alt+X leave anyway, the QSO as it was.
static bool HoldUnreadableLine() {
    if (!QraEditor.changed) return false;
    const char* reason;
    int bad = EditorUnreadableField(&reason);
    if (!bad) return false;
    if (QraEditor.giveUp) {
        QraEditor.changed = false;
        return false;
    }
    QraEditor.top = QraEditor.loadedTop;
    QraEditor.row = QraEditor.loadedRow;
    QraEditor.done = false;
    QraEditor.position = WordPlace(bad);
    EditorClamp();
    WriteHoldReason(reason);
    return true;
}

// Removes QSO k from the in-memory log, its line kept in the file of deleted QSOs first (a QSO that
// cannot be kept there stays); the selection keeps to the QSO the key moved to.
static void DeleteQso(int k) {
    if (!KeepDeletedQso(k)) return;
    int selected = QraEditor.top + QraEditor.row;
    free(QraLogTable.entries[k]);
    for (int i = k; i < QraLogTable.count; i++) QraLogTable.entries[i] = QraLogTable.entries[i + 1];
    QraLogTable.entries[QraLogTable.count--] = nullptr;
    if (selected > k) QraEditor.row--;
    QraEditor.redraw = true;
    EditorClamp();
}

// Puts the edit line into the QSO it was loaded from, or deletes that QSO.
void EditorApplyLine() {
    int k = QraEditor.loadedTop + QraEditor.loadedRow;
    if (k < 1 || k > QraLogTable.count) return;
    EditedFields f;
    SplitLine(&f);
    QraEditor.modified = true;
    if (DeletesQso(f)) {
        DeleteQso(k);
        return;
    }
    QraLogEntry* b = QraLogTable.entries[k];
    char date[7];
    PadText(b->text, 6, date);
    char text[80];
    snprintf(text, sizeof text, "%s%s %s %s %s %s  %s %10s", date, f.mode, f.band, f.time, f.call, f.sent, f.rcvd,
             "");
    snprintf(b->text, sizeof b->text, "%.*s", (int)EntryTextCapacity, text);
}

/* --------------------------------------------------------------- closing */

// Tells the operator, on one line over the last QSOs, that the log cannot be edited; any key goes on.
static void RefuseEditing() {
    OpenWindow(ListLeft, 20, ListRight, 20, Red, White);
    ScreenWriteText(" Log is larger than memory: no editing. Any key...");
    FilesReadKey();
    ShowLastQsos();
}

// Clears the tour cells after the current tour, which a rewrite may have left without QSOs.
static void ClearLaterTourCells() {
    for (int t = QraTour.current + 1; t <= TourMax; t++) {
        if (t < 1) continue;
        ScreenWindow(45, t + 3, 52, t + 3);
        ScreenTextBackground(Blue);
        ScreenTextColor(LightGrey);
        ScreenClear();
    }
}

/* ---------------------------------------------------------------- editor */

// Runs keys on the loaded line until the row, the page or the editor is left.
static void EditLine() {
    do {
        DrawEditLine();
        EditorRunKey(FilesReadKey());
    } while (!QraEditor.done && QraEditor.row == QraEditor.loadedRow && QraEditor.top == QraEditor.loadedTop);
}

// Alt+E: edits the QSOs in memory, then rewrites the log when anything changed.
void EditLog() {
    if (QraLogTable.count < 1) return;
    if (QraLogTable.missing > 0) {
        RefuseEditing();
        return;
    }
    OpenWindow(4, 15, 55, 20, Cyan, White);
    ScreenWriteText(" LOG EDITION:");
    char call[sizeof QraEntry.call], sent[sizeof QraStation.sentText], rcvd[sizeof QraEntry.rcvd];
    memcpy(call, QraEntry.call, sizeof call);
    memcpy(sent, QraStation.sentText, sizeof sent);
    memcpy(rcvd, QraEntry.rcvd, sizeof rcvd);

    memset(&QraEditor, 0, sizeof QraEditor);
    QraEditor.position = EditPositionMax;
    QraEditor.top = QraLogTable.count - 4;
    QraEditor.row = 4;
    QraEditor.redraw = true;
    while (!QraEditor.done) {
        if (QraEditor.redraw || QraEditor.top != QraEditor.drawnTop) DrawList();
        LoadLine();
        do EditLine();
        while (HoldUnreadableLine());
        if (QraEditor.reasonShown) WriteHoldReason("");
        if (QraEditor.changed) EditorApplyLine();
    }

    OpenWindow(4, 15, 55, 20, Blue, LightGrey);
    if (QraEditor.modified && RewriteQraLog()) {
        ClearLaterTourCells();
        ShowTourCells();
        ShowScores();
    } else if (QraEditor.modified && QraLogFile.rewriteError) {  // memory holds the log on disk again
        ClearLaterTourCells();
        ShowTourCells();
        ShowScores();
        ShowRewriteFailure();
    }
    ShowLastQsos();
    memcpy(QraEntry.call, call, sizeof call);
    memcpy(QraStation.sentText, sent, sizeof sent);
    memcpy(QraEntry.rcvd, rcvd, sizeof rcvd);
}

}  // namespace qra
