// The log editor: six QSOs at a time in the last-QSOs window, one of them as an editable line.
// Changes go into the QSO table as rows are left; the log file, the totals, the worked table
// and the tours are rebuilt from the table once, when the editor closes.
//
// The selection always stays on a kept QSO and the view never shows a row past the last one,
// also after deletions, so a deletion can only ever remove the QSO the operator sees.
#include "keylog/store/editor.h"

#include <stdio.h>
#include <string.h>

#include "console/console.h"
#include "keylog/core/clock.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/state.h"
#include "keylog/core/tables.h"
#include "keylog/store/lists.h"
#include "keylog/store/logfile.h"
#include "platform/screen.h"

LogEditorState LogEditor;

enum { EditorBlack = 0, EditorBlue = 1, EditorCyan = 3, EditorRed = 4, EditorLightGrey = 7, EditorWhite = 15, FirstViewRow = 15 };
// The row being edited stands out in black on cyan, from the band-change number to the points
// (screen columns 5-47); the rest of the view is black on light grey.
enum { MarkFirstColumn = 5, MarkLastColumn = 47 };

/* -------------------------------------------------------------- bounds */

// A value kept within low..high.
static int Within(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// Keeps the selection on a kept QSO, the view without rows past the last QSO and the cursor in the line.
// With fewer than six QSOs they fill the view from its bottom row; otherwise the first row holds QSO 1 or later.
void EditorClamp() {
    int count = QsoTable.count;
    if (count < 1) {
        LogEditor.done = true;
        return;
    }
    int selected = Within(LogEditor.top + LogEditor.row, 1, count);
    int lowest = count < EditViewRows ? count - 5 : 1;
    if (lowest < selected - 5) lowest = selected - 5;
    int highest = count - 5 < selected ? count - 5 : selected;
    LogEditor.top = Within(LogEditor.top, lowest, highest);
    LogEditor.row = selected - LogEditor.top;
    int end = (int)strlen(LogEditor.line) + 1;
    LogEditor.cursor = Within(LogEditor.cursor, 1, end < EditCursorMax ? end : EditCursorMax);
}

/* ---------------------------------------------------------------- view */

// Writes count characters of text from column from (1-based), fewer where the text ends.
static void WritePart(const char* text, int from, int count) {
    int len = (int)strlen(text);
    if (from > len) return;
    if (from - 1 + count > len) count = len - from + 1;
    ScreenWrite(text + from - 1, count);
}

// The text of QSO i as a view row shows it, from the current cursor place.
static void WriteViewRow(int i) {
    if (i < 1 || i > QsoTable.count) return;
    const char* entry = QsoTable.entries[i]->text;
    WritePart(entry, 7, 12);
    ScreenWriteText("   ");
    WritePart(entry, 19, 28);
}

// The six view rows, QSOs top to top + 5, black on light grey; rows without a QSO stay empty.
static void DrawView() {
    ScreenWindow(5, FirstViewRow, 55, FirstViewRow + 5);
    ScreenTextBackground(EditorLightGrey);
    ScreenTextColor(EditorBlack);
    ScreenClear();
    for (int r = 0; r < EditViewRows; r++) {
        WriteViewRow(LogEditor.top + r);
        if (r < EditViewRows - 1) ScreenNewLine();
    }
    LogEditor.drawnTop = LogEditor.top;
    LogEditor.redraw = false;
}

// A row that was left goes back to the view's colours, with its QSO as the table now holds it; when
// the whole view is drawn again anyway (another page, QSOs moved up) that redraw does it.
static void UnmarkLeftRow() {
    if (LogEditor.redraw || LogEditor.top != LogEditor.drawnTop || LogEditor.done) return;
    int row = FirstViewRow + LogEditor.loadedRow;
    ScreenWindow(MarkFirstColumn, row, MarkLastColumn, row);
    ScreenTextBackground(EditorLightGrey);
    ScreenTextColor(EditorBlack);
    ScreenClear();
    ScreenWindow(MarkFirstColumn, row, MarkLastColumn + 1, row);  // one wider: a write into the last cell scrolls
    WriteViewRow(LogEditor.drawnTop + LogEditor.loadedRow);
}

// Loads the selected QSO into the edit line: band, time, call, sent and received in their places.
static void LoadRow() {
    int k = LogEditor.top + LogEditor.row;
    char e[55];
    PadText(QsoTable.entries[k]->text, 54, e);
    snprintf(LogEditor.line, sizeof LogEditor.line, "%.3s %.5s    %.12s %.5s %.5s", e + 9, e + 13, e + 19, e + 32,
             e + 38);
    LogEditor.loaded = k;
    LogEditor.loadedRow = LogEditor.row;
    LogEditor.rowEdited = false;
    LogEditor.movedUp = false;
    EditorClamp();
}

// Draws the edit line over its view row (from column 8, where the band stands) with the cursor in it;
// the row is marked in its colours, the band-change number before it and the points after it too.
static void DrawEditLine() {
    int row = FirstViewRow + LogEditor.row;
    ScreenWindow(MarkFirstColumn, row, MarkLastColumn, row);
    ScreenTextBackground(EditorCyan);
    ScreenTextColor(EditorBlack);
    ScreenClear();
    ScreenWindow(MarkFirstColumn, row, MarkLastColumn + 1, row);  // one wider: a write into the last cell scrolls
    WriteViewRow(LogEditor.loaded);
    ScreenWindow(8, row, 45, row);
    ScreenClear();
    int len = (int)strlen(LogEditor.line);
    ScreenWrite(LogEditor.line, len < EditLineShown ? len : EditLineShown);
    ScreenGotoXY(LogEditor.cursor, 1);
}

/* ------------------------------------------------------------ applying */

// Normalises an edited received exchange (5 characters, padded) by the place of its first space.
static void NormaliseEditedRcvd(char rcvd[6]) {
    const char* space = strchr(rcvd, ' ');
    int p = space ? (int)(space - rcvd) + 1 : 0;
    char c = rcvd[0], d = rcvd[1], e = rcvd[2];
    char out[6];
    if (p == 1) snprintf(out, sizeof out, "?    ");
    else if (p == 2 && c >= '0' && c <= '9') snprintf(out, sizeof out, "100%c ", c);
    else if (p == 3) snprintf(out, sizeof out, "%c00%c ", c, d);
    else if (p == 4) snprintf(out, sizeof out, "%c0%c%c ", c, d, e);
    else return;
    memcpy(rcvd, out, 6);
}

// Removes QSO k: its line goes to the file of deleted QSOs first (a QSO that cannot be kept there
// stays), then the later QSOs move down one place and the last block is freed.
static void DeleteQso(int k) {
    if (k < 1 || k > QsoTable.count) return;
    if (!KeepDeletedQso(QsoTable.entries[k])) return;
    if (k == QsoTable.count) LogEditor.lastDeleted = true;
    for (int i = k; i < QsoTable.count; i++) *QsoTable.entries[i] = *QsoTable.entries[i + 1];
    QsoTableDropLast();
    // The QSOs below keep their rows; the selection follows the key that left the row.
    LogEditor.top--;
    if (LogEditor.movedUp) LogEditor.row++;
    if (LogEditor.top + LogEditor.row < 1) LogEditor.top = 1 - LogEditor.row;
    LogEditor.redraw = true;
    EditorClamp();
}

// The fields of an edited row, each padded with spaces to its width, and its words as typed.
struct EditedRow {
    char band[4], time[6], call[13], sent[6], rcvd[6];
    char words[6][NextFieldCapacity + 1];  // the five fields and a sixth word (empty when the line has fewer)
};

// Splits the edit line into its five fields and a word after them; the received exchange is normalised.
// The line is padded with spaces first, so its last word is followed by a space however long it is.
static void SplitRow(EditedRow* r) {
    char line[EditLineCapacity + 48];
    snprintf(line, sizeof line, "%s%40s", LogEditor.line, "");
    for (auto& w : r->words) NextField(line, w);
    PadText(r->words[0], 3, r->band);
    PadText(r->words[1], 5, r->time);
    PadText(r->words[2], 12, r->call);
    PadText(r->words[3], 5, r->sent);
    PadText(r->words[4], 5, r->rcvd);
    NormaliseEditedRcvd(r->rcvd);
}

// True when the word of a field equals a text of the loaded entry (both compared without trailing spaces).
static bool SameWord(const char* field, const char* entryText, int width) {
    int a = (int)strlen(field), b = width;
    while (a > 0 && field[a - 1] == ' ') a--;
    while (b > 0 && entryText[b - 1] == ' ') b--;
    return a == b && memcmp(field, entryText, (size_t)a) == 0;
}

// True when the operator removed the call's characters: the fields are found by spaces, so the sent
// exchange then stands where the call was and the received one where the sent one was. The time must
// still be a time: a removed band or time shifts the fields alike, and that row is held, not deleted.
static bool CallBlanked(const EditedRow& r) {
    int k = LogEditor.loaded;
    if (k < 1 || k > QsoTable.count || !strchr(r.time, ':')) return false;
    char e[55];
    PadText(QsoTable.entries[k]->text, 54, e);
    return e[19] != ' ' && SameWord(r.call, e + 32, 5) && SameWord(r.sent, e + 38, 5);
}

// True when a row deletes its QSO: its call is empty, begins with a character before "1", or was
// blanked (the later fields moved into its place).
static bool DeletesQso(const EditedRow& r) { return (unsigned char)r.call[0] < '1' || CallBlanked(r); }

// The first field that differs from the QSO as it was loaded (1 band to 5 received), or 6 (the word
// after the fields) when none does: where a word typed into a field pushed the later ones along.
static int FirstMovedField(const EditedRow& r) {
    int k = LogEditor.loaded;
    if (k < 1 || k > QsoTable.count) return 6;
    char e[55];
    PadText(QsoTable.entries[k]->text, 54, e);
    const struct {
        int column, width;
    } loaded[] = {{9, 3}, {13, 5}, {19, 12}, {32, 5}, {38, 5}};
    for (int f = 0; f < 5; f++)
        if (!SameWord(r.words[f], e + loaded[f].column, loaded[f].width)) return f + 1;
    return 6;
}

// The field (1 band, 2 time, 4 sent, or where the words were pushed along) that keeps the row from
// being stored, with its reason, or 0. The row must read back as the QSO it shows: the next start finds
// the fields by spaces and takes a line only with a band where the band stands and a time where the
// time stands, so the band must be a band, the time a time of the day, the sent exchange there, and the
// line must hold no more words than its fields (a space typed into a call would split it in two).
static int UnreadableField(const EditedRow& r, const char** reason) {
    *reason = "FIELDS?";
    if (DeletesQso(r)) return 0;
    if (!IsBandText(r.words[0])) {
        *reason = "BAND?";
        return 1;
    }
    if (!StartsWithDayTime(r.words[1])) {
        *reason = "TIME?";
        return 2;
    }
    if (r.sent[0] == ' ') return 4;
    if (r.words[5][0]) return FirstMovedField(r);
    return 0;
}

// The 1-based place in the edit line where field n begins; when the line has fewer fields, the place
// one space after its last field.
static int FieldPlace(int n) {
    const char* line = LogEditor.line;
    int len = (int)strlen(line), i = 0, lastEnd = 0;
    for (int field = 1;; field++) {
        while (i < len && line[i] == ' ') i++;
        if (i == len) return lastEnd + 2;
        if (field >= n) return i + 1;
        while (i < len && line[i] != ' ') i++;
        lastEnd = i;
    }
}

// Writes the reason a row is held beside it (columns 48-54 of a screen row, in the editor's colours),
// or "" to take it down; the row is noted while a reason stands there.
static void WriteHoldReason(int row, const char* reason) {
    ScreenWindow(48, row, 55, row);  // wider than the reason: a write into a window's last cell scrolls it
    ScreenTextBackground(EditorLightGrey);
    ScreenTextColor(EditorBlack);
    ScreenClear();
    ScreenWriteText(reason);
    LogEditor.reasonRow = reason[0] ? row : 0;
}

// Keeps the row in hand when the key that left it would store a QSO the next start cannot read
// back: the row and the page stay, the cursor goes to the field to correct and the reason stands
// beside the row. Esc and Alt+X leave anyway, the QSO as it was. False when the row may go.
static bool HoldUnreadableRow() {
    if (!LogEditor.rowEdited) return false;
    EditedRow r;
    SplitRow(&r);
    const char* reason;
    int bad = UnreadableField(r, &reason);
    if (!bad) return false;
    if (LogEditor.giveUp) {
        LogEditor.rowEdited = false;
        return false;
    }
    LogEditor.top = LogEditor.drawnTop;
    LogEditor.row = LogEditor.loadedRow;
    LogEditor.done = false;
    LogEditor.movedUp = false;
    LogEditor.cursor = FieldPlace(bad);
    EditorClamp();
    WriteHoldReason(FirstViewRow + LogEditor.row, reason);
    return true;
}

// Puts the edit line back into the QSO it was loaded from, or deletes the QSO when its call is
// empty or begins with a character before "1". The points stay blank until the log is rewritten.
static void ApplyRow() {
    EditedRow r;
    SplitRow(&r);
    LogEditor.logChanged = true;
    int k = LogEditor.loaded;
    if (k < 1 || k > QsoTable.count) return;
    if (DeletesQso(r)) {
        DeleteQso(k);
        return;
    }
    QsoBlock* b = QsoTable.entries[k];
    char head[10];
    PadText(b->text, 9, head);
    snprintf(b->text, sizeof b->text, "%s%s %s %s %s %s%11s", head, r.band, r.time, r.call, r.sent, r.rcvd, "");
}

/* ------------------------------------------------------------- closing */

// Tells the operator, on one line over the last QSOs, that the log cannot be edited; any key goes on.
static void RefuseEditing() {
    OpenWindow(5, 20, 55, 20, EditorRed, EditorWhite);
    ScreenWriteText(" Log is larger than memory: no editing. Any key...");
    StoreReadKey();
    ShowLastQsos();
}

// The log rebuilt from the table, the tour clock set to the last QSO and the tour table redrawn; false
// when the log could not be written (the edit is given up: memory holds the log on disk again).
static bool RewriteAfterEditing() {
    int hour = 0, minute = 0;
    if (!RewriteLog(&hour, &minute)) {
        if (!LogStore.rewriteError) {
            RefuseEditing();
            return true;
        }
        ShowTourTable();
        ShowRewriteFailure();
        return false;
    }
    bool any = QsoTable.count > 0;
    Tour.lastHour = any ? hour : 0;
    Tour.lastMinute = any ? minute : 0;
    snprintf(Tour.hourText, sizeof Tour.hourText, "%02d", Tour.lastHour % 100);
    ShowTourTable();
    return true;
}

/* ---------------------------------------------------------------- editor */

// Runs keys on the loaded row until the row, the page or the editor is left.
static void EditRow() {
    do {
        DrawEditLine();
        EditorRunKey(StoreReadKey());
    } while (!LogEditor.done && LogEditor.row == LogEditor.loadedRow && LogEditor.top == LogEditor.drawnTop);
}

// Alt+E: edits the kept QSOs, then rewrites the log when anything changed.
void EditLog() {
    if (QsoTable.count < 1) return;
    if (QsoTable.missing > 0) {
        RefuseEditing();
        return;
    }
    char call[sizeof Entry.call], sent[sizeof Texts.sentText], rcvd[sizeof Entry.rcvd];
    memcpy(call, Entry.call, sizeof call);
    memcpy(sent, Texts.sentText, sizeof sent);
    memcpy(rcvd, Entry.rcvd, sizeof rcvd);

    memset(&LogEditor, 0, sizeof LogEditor);
    LogEditor.top = QsoTable.count - 5;
    LogEditor.row = 5;
    LogEditor.cursor = EditLineShown;
    LogEditor.redraw = true;
    OpenWindow(4, FirstViewRow, 55, FirstViewRow + 5, EditorLightGrey, EditorBlack);
    while (!LogEditor.done) {
        if (LogEditor.redraw || LogEditor.top != LogEditor.drawnTop) DrawView();
        LoadRow();
        do EditRow();
        while (HoldUnreadableRow());
        if (LogEditor.reasonRow) WriteHoldReason(LogEditor.reasonRow, "");  // the row is taken or given up
        if (LogEditor.rowEdited) ApplyRow();
        UnmarkLeftRow();
    }
    OpenWindow(4, FirstViewRow, 55, FirstViewRow + 5, EditorBlue, EditorLightGrey);
    if (LogEditor.logChanged && !RewriteAfterEditing()) LogEditor.lastDeleted = false;  // nothing was deleted
    ShowLastQsos();

    memcpy(Entry.call, call, sizeof call);
    memcpy(Texts.sentText, sent, sizeof sent);
    memcpy(Entry.rcvd, rcvd, sizeof rcvd);
    if (LogEditor.lastDeleted) {
        ScreenTextBackground(EditorLightGrey);
        ScreenTextColor(EditorBlue);
        StepSentNumber(-1);
    }
}
