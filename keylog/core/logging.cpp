// Logging a QSO: count, score, write to disk (synced before the next entry), keep in memory.
#include "keylog/core/logging.h"

#include <stdio.h>
#include <string.h>

#include "console/console.h"
#include "console/text.h"
#include "keylog/core/clock.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/radio.h"
#include "keylog/core/state.h"
#include "keylog/core/worked.h"
#include "keylog/store/logfile.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/program.h"
#include "platform/screen.h"

// The QSO the last Alt+Y or Ctrl+Y deleted, which Alt+U brings back while no QSO has been logged since.
static struct {
    bool held;        // a deleted QSO is held
    QsoBlock block;   // the QSO as it was kept, entry text, year and mode
    long stamp;       // its minute stamp, for the rate meter
    int countAfter;   // QSOs in the table just after the deletion
} Undelete;

/* ---------------------------------------------------------------- scoring */

// The tour whose totals a QSO counts in (the tour number never leaves 1-12).
static Totals& CurrentTourTotals() {
    int t = Tour.current < 1 ? 1 : Tour.current > TourMax ? TourMax : Tour.current;
    return Score.tour[t];
}

// Points a received exchange is worth by its category digit; -1 when it scores nothing.
static int CategoryPoints(const char* rcvd) {
    if (rcvd[0] < '1' || rcvd[0] > '9') return -1;
    return PointsTable[rcvd[0] - '0'];
}

// Counts one QSO in the band, tour and grand totals.
void CountQso(int band) {
    Score.band[band].qsos++;
    CurrentTourTotals().qsos++;
    Score.grand.qsos++;
}

// The points text of a QSO: "-" for none (below 0), else the points, at most 99.
static void PointsTextOf(int points, char out[3]) {
    if (points < 0) {
        out[0] = '-';
        out[1] = 0;
        return;
    }
    if (points > 99) points = 99;
    int n = 0;
    if (points >= 10) out[n++] = (char)('0' + points / 10);
    out[n++] = (char)('0' + points % 10);
    out[n] = 0;
}

// Scores a QSO against the worked table: a duplicate on its band in this tour scores "-".
int ScoreQso(const char* call, const char* rcvd, int band, char pointsText[3]) {
    char key8[9];
    WorkedKey(call, key8);
    int pos;
    bool found = FindWorked(key8, &pos);
    if (!found) found = InsertWorked(key8, pos);  // the new station stands at pos
    else if (Worked.entries[pos].text[8 + band - 1] == '1') {
        Entry.dupe = true;
        PointsTextOf(-1, pointsText);
        return 0;
    }
    // The insert may have failed for want of memory; the flag is then simply not kept.
    if (found) Worked.entries[pos].text[8 + band - 1] = '1';
    int points = CategoryPoints(rcvd);
    if (points < 0) {
        PointsTextOf(-1, pointsText);
        return 0;
    }
    Score.band[band].points += (uint32_t)points;
    CurrentTourTotals().points += (uint32_t)points;
    Score.grand.points += (uint32_t)points;
    PointsTextOf(points, pointsText);
    return points;
}

// The points text a QSO would get, without changing anything (for the line of a QSO that cannot be saved).
static void PreviewPoints(const char* call, const char* rcvd, int band, char pointsText[3]) {
    char key8[9];
    WorkedKey(call, key8);
    int pos;
    int points = CategoryPoints(rcvd);
    bool dupe = FindWorked(key8, &pos) && Worked.entries[pos].text[8 + band - 1] == '1';
    PointsTextOf(dupe ? -1 : points, pointsText);
}

/* ---------------------------------------------------------------- logging */

// The fields of the QSO in hand, with the given band-change and points texts.
static QsoFields EntryFields(const char* call, const char* rcvd, const char* bandChange, const char* points) {
    return {Texts.dateText, Texts.yearText, Station.band, bandChange, Station.modeCode, Texts.hourText,
            Texts.minuteText, call, Texts.sentText, rcvd, points};
}

// Logs the entry line's QSO: on disk and synced before the next entry can be typed.
void LogQso() {
    char call[13], rcvd[6];
    PadText(Entry.call, 12, call);
    NormaliseRcvd(Entry.rcvd, rcvd);
    TextFile f;
    if (!FileOpenAppend(&f, LogFileName())) {
        int code = FileError();
        BandChangeState saved = BandChange;
        char bandChange[3], points[3], line[65];
        MakeBandChangeText(Station.band, bandChange);
        BandChange = saved;
        PreviewPoints(call, rcvd, Station.band, points);
        QsoFields q = EntryFields(call, rcvd, bandChange, points);
        MakeLogLine(q, line);
        StopOnDiskWritingError(code, line);
    }
    Entry.dupe = false;
    char points[3] = " 0", bandChange[3];
    MakeBandChangeText(Station.band, bandChange);
    CountQso(Station.band);
    if (Station.isOperating && Rate.slot >= 1 && Rate.slot <= 11) Rate.counters[Rate.slot]++;
    ScoreQso(call, rcvd, Station.band, points);
    QsoFields q = EntryFields(call, rcvd, bandChange, points);
    char entry[55], line[65];
    MakeLogEntry(q, entry);
    MakeLogLine(q, line);
    if (!QsoTableAdd(entry, Station.modeCode, Texts.yearText)) QsoTable.missing++;
    if (!FileWriteLine(&f, line) || !FileSync(&f) || !FileClose(&f)) {
        int code = FileError();
        FileClose(&f);
        FileUndoAppend(&f);  // no piece of the line the message calls not saved stays on disk
        StopOnDiskWritingError(code, line);
    }
    KeepRadioFrequency(entry);
    Undelete.held = false;  // a QSO logged since: Alt+U no longer brings the deleted one back
}

/* ------------------------------------------------------------ score table */

// Redraws the per-band rows, the current tour's line and the totals.
void ShowScoreTable() {
    char text[32];
    ScreenWindow(29, 5, 39, 13);
    for (int b = 1; b <= BandCount; b++) {
        bool current = b == Station.band;
        ScreenTextBackground(current ? 7 : 1);
        ScreenTextColor(current ? 1 : 7);
        ScreenGotoXY(1, b);
        text[0] = 0;
        AppendNumber(text, sizeof text, Score.band[b].qsos, 4);
        AppendNumber(text, sizeof text, Score.band[b].points, 6);
        snprintf(text + strlen(text), sizeof text - strlen(text), "%*s", 11, "");
        ScreenWrite(text, 11);
    }
    // The current tour's line and the totals in the widths and cells of the whole draw.
    if (Tour.current >= 1 && Tour.current <= TourMax) {
        ScreenWindow(42, 11, 60, 11);
        ScreenTextBackground(1);
        ScreenTextColor(7);
        TourLineText(Tour.current, text, sizeof text);
        ScreenWriteText(text);
    }
    DrawSumNumbers();
    PlaceEntryCursor();
}

/* ------------------------------------------------------- delete last QSO */


// Tells the operator on two lines why the last QSO was not deleted or brought back.
static void RefuseWithReason(const char* first, const char* second) {
    OpenWindow(58, 2, 80, 4, 4, 15);
    ScreenWriteText(first);
    ScreenNewLine();
    ScreenWriteText(second);
    ScreenNewLine();
    ScreenWriteText(" Any key...");
    if (KeyRead() == 0) KeyRead();  // an extended key is read whole
    if (Entry.helpShown) {
        ShowHelp();  // the notice stood over the panel's first rows
        return;
    }
    OpenWindow(58, 2, 80, 4, 1, 7);
    ScreenTextBackground(7);
    ScreenTextColor(1);
    PlaceEntryCursor();
}

// Tells the operator that the log cannot be rewritten while QSOs are kept on disk only.
static void RefuseRewrite() { RefuseWithReason(" Log is larger than", " memory: not deleted"); }

// The minute stamp of a QSO logged today (or, for a time later than now, yesterday) from its entry text.
static long LoggedStamp(const char* entry) {
    WallTime when;
    ClockNow(&when);
    long now = MinuteStampOf(&when);
    if (strlen(entry) < 18 || entry[15] != ':') return -1;
    when.hour = (entry[13] - '0') * 10 + (entry[14] - '0');
    when.minute = (entry[16] - '0') * 10 + (entry[17] - '0');
    long stamp = MinuteStampOf(&when);
    return stamp > now ? stamp - 1440 : stamp;
}

// After a rewrite that could not be written: the totals of the log on disk and the line that says why.
static void ShowRewriteFailureOver() {
    ShowScoreTable();
    ShowTourTable();
    ShowRewriteFailure();
    PlaceEntryCursor();
}

// After a rewrite: the tour clock at the last QSO, the tour table and the last QSOs redrawn.
static void AfterRewrite(int hour, int minute) {
    Tour.lastHour = QsoTable.count ? hour : 0;
    Tour.lastMinute = QsoTable.count ? minute : 0;
    snprintf(Tour.hourText, sizeof Tour.hourText, "%02d", Tour.lastHour % 100);
    ShowTourTable();
    ShowLastQsos();
    ScreenTextBackground(7);
    ScreenTextColor(1);
}

// Removes the last QSO from memory and disk and rebuilds everything from the rest; its line is kept
// in the file of deleted QSOs first, and the QSO itself for Alt+U.
void DeleteLastQso() {
    if (QsoTable.count == 0) return;
    if (QsoTable.missing > 0) {
        RefuseRewrite();
        return;
    }
    QsoBlock saved = *QsoTable.entries[QsoTable.count];
    if (!KeepDeletedQso(&saved)) {
        RefuseWithReason(" Cannot write the .del", " file: not deleted");
        return;
    }
    QsoTableDropLast();
    int hour = 0, minute = 0;
    if (!RewriteLog(&hour, &minute)) {
        if (LogStore.rewriteError) {  // the log on disk still holds the QSO, and memory was read back from it
            ShowRewriteFailureOver();
            return;
        }
        QsoTableAdd(saved.text, saved.mode, saved.year);
        RefuseRewrite();
        return;
    }
    long stamp = LoggedStamp(saved.text);
    if (Station.isOperating) ForgetRateQso(stamp);
    Undelete.held = true;
    Undelete.block = saved;
    Undelete.stamp = stamp;
    Undelete.countAfter = QsoTable.count;
    AfterRewrite(hour, minute);
    StepSentNumber(-1);
}

// Alt+U: brings back the QSO the last Alt+Y or Ctrl+Y deleted, as it was, while no QSO has been
// logged since; the log, the totals, the worked table and the sent number are as before the deletion.
bool RestoreDeletedQso() {
    if (!Undelete.held || Undelete.countAfter != QsoTable.count || QsoTable.missing > 0) return false;
    const QsoBlock& b = Undelete.block;
    if (!QsoTableAdd(b.text, b.mode, b.year)) return false;
    int hour = 0, minute = 0;
    if (!RewriteLog(&hour, &minute)) {
        if (LogStore.rewriteError) {  // memory holds the log on disk again, without the QSO: Alt+U may be tried again
            ShowRewriteFailureOver();
            return false;
        }
        QsoTableDropLast();
        RefuseWithReason(" Log is larger than", " memory: not restored");
        return false;
    }
    Undelete.held = false;
    if (Station.isOperating) RememberRateQso(Undelete.stamp);
    if (Entry.newTourShown) {  // the tour has its QSO again; a tour begun since is the clock's to announce
        OpenWindow(46, 21, 55, 21, 7, 1);
        Entry.newTourShown = false;
    }
    AfterRewrite(hour, minute);
    StepSentNumber(+1);
    return true;
}
