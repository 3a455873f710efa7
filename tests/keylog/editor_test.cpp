// The log editor in whole sessions: corrections and deletions checked against hand-worked log
// lines and against a fresh recovery of the rewritten log, the browsing keys, the bounds of the
// selection and of the cursor, the refusal while QSOs are missing from memory, and random keys.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "keylog/core/clock.h"
#include "keylog/core/entry.h"
#include "keylog/core/logging.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/program.h"
#include "keylog/core/state.h"
#include "keylog/core/tables.h"
#include "keylog/keyer/keyer.h"
#include "keylog/reports/bandfiles.h"
#include "keylog/reports/summary.h"
#include "keylog/store/logfile.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "tests/harness/harness.h"
#include "tests/keylog/support.h"

namespace {

// Scan codes of the extended keys, and plain key codes, the editor tests press.
enum {
    AltE = 18, AltY = 21, AltV = 47, Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
    PgDn = 81, Del = 83, CtrlEnd = 117, CtrlPgDn = 118, CtrlHome = 119, CtrlPgUp = 132,
};
enum { Backspace = 8, Enter = 13, CtrlY = 25, Esc = 27 };

/* ---------------------------------------------------------------- the logs */

// One QSO line of a log file: band text, band-change number, time, call, sent, received, points.
struct QsoLine {
    const char* band;
    const char* change;
    const char* time;
    const char* call;
    const char* sent;
    const char* rcvd;
    const char* points;
};

// The line as the log file lays it out (SB, December 23).
std::string LineText(const QsoLine& q) {
    char buf[96];
    snprintf(buf, sizeof buf, "DEC.23.2026  %s  %s  SB  %s  %-12s %-5s  %-5s    %s", q.band, q.change, q.time, q.call,
             q.sent, q.rcvd, q.points);
    return buf;
}

// A log file of QSO lines (the reader needs no header).
std::string LogOf(const std::vector<QsoLine>& lines) {
    std::string out;
    for (auto& l : lines) out += LineText(l) + "\r\n";
    return out;
}

// Eight QSOs on four bands in two tours, as a rewrite numbers them: tour 1 has QSOs 1-5 (12 points),
// tour 2 (from 12:15) QSOs 6-8 (6 points). QQ2AAA is worked on 1.8 and twice on 3.5, once in each tour.
const std::vector<QsoLine> Contest = {
    {"1.8", " 0", "12:01", "QQ2AAA", "1001", "2005", "2"}, {"14 ", " 1", "12:03", "QQ2BBB", "1002", "1007", "1"},
    {"3.5", " 2", "12:05", "QQ2AAA", "1003", "3010", "3"}, {"3.5", "  ", "12:10", "QQ2CCC", "1004", "4001", "4"},
    {"3.5", "  ", "12:14", "QQ2DDD", "1005", "2002", "2"}, {"3.5", "  ", "12:16", "QQ2AAA", "1006", "1003", "1"},
    {"7  ", " 3", "12:20", "QQ2EEE", "1007", "2004", "2"}, {"7  ", "  ", "12:22", "QQ2CCC", "1008", "3005", "3"},
};

// The first n QSOs of the contest log.
std::vector<QsoLine> ContestFirst(size_t n) { return std::vector<QsoLine>(Contest.begin(), Contest.begin() + n); }

// n QSOs two minutes apart from 12:02, calls QQ2AAA, QQ2BBB, ... on four bands in turn.
std::string GeneratedLog(int n) {
    static const char* const bands[] = {"1.8", "3.5", "7  ", "14 "};
    std::string out;
    for (int i = 1; i <= n; i++) {
        char time[6], call[8], sent[6], rcvd[6];
        snprintf(time, sizeof time, "12:%02d", 2 * i);
        snprintf(call, sizeof call, "QQ2%c%c%c", 'A' + i - 1, 'A' + i - 1, 'A' + i - 1);
        snprintf(sent, sizeof sent, "10%02d", i);
        snprintf(rcvd, sizeof rcvd, "%d0%02d", i % 4 + 1, i);
        out += LineText({bands[i % 4], "  ", time, call, sent, rcvd, "1"}) + "\r\n";
    }
    return out;
}

// The QSO lines of a log file: longer than 55 characters, with a ":" after column 10.
std::vector<std::string> QsoLines(const std::string& log) {
    std::vector<std::string> out;
    for (auto& l : HarnessLines(log))
        if (l.size() > 55 && l.find(':') != std::string::npos && l.find(':') >= 10) out.push_back(l);
    return out;
}

/* -------------------------------------------------------------- child side */

// keylog on its operating screen after reading back the log in its directory: QQ1ABC in SB operating,
// at most limit QSOs kept in memory, the sent number continuing from the last QSO read back.
void StartFromLog(int limit) {
    KeylogReadBackLog(2, limit);
    StepSentNumber(0);
    DrawOperatingScreen();
    Keyer.soundOn = false;
    Keyer.dravStyle = false;
}

// What a rewrite and a recovery both rebuild: totals, tours, the worked table, the last call, the tour clock.
std::string RebuiltText() {
    std::string out;
    char line[96];
    snprintf(line, sizeof line, "grand %u %u\n", Score.grand.qsos, Score.grand.points);
    out += line;
    for (int b = 1; b <= BandCount; b++) {
        snprintf(line, sizeof line, "band %d %u %u\n", b, Score.band[b].qsos, Score.band[b].points);
        out += line;
    }
    for (int t = 1; t <= TourMax; t++) {
        snprintf(line, sizeof line, "tour %d %u %u\n", t, Score.tour[t].qsos, Score.tour[t].points);
        out += line;
    }
    for (int i = 1; i <= Worked.count; i++) out += std::string("worked ") + Worked.entries[i].text + "\n";
    snprintf(line, sizeof line, "current %d kept %d missing %d last '%s' clock %d:%d '%s'\n", Tour.current,
             QsoTable.count, QsoTable.missing, Station.lastCall, Tour.lastHour, Tour.lastMinute, Tour.hourText);
    out += line;
    return out;
}

// What only the editing run tells: the kept entries, the sent text and keys left unread in the queue.
std::string EditorSideText() {
    std::string out;
    char line[96];
    for (int i = 1; i <= QsoTable.count; i++) {
        snprintf(line, sizeof line, "entry %d '%s'\n", i, QsoTable.entries[i]->text);
        out += line;
    }
    snprintf(line, sizeof line, "sent '%s' call '%s' queued %d\n", Texts.sentText, Entry.call, KeyQueueCount());
    out += line;
    return out;
}

// One pass of the main loop, in which Alt+E runs the editor; then the score table as the next pass shows it.
void EditBody(int limit) {
    StartFromLog(limit);
    MainLoopStep();
    ShowScoreTable();
    fprintf(stderr, "%s---\n%s", RebuiltText().c_str(), EditorSideText().c_str());
}

// A start that reads the log back, with the score and tour tables drawn.
void RecoverBody() {
    StartFromLog(QsoTableSlots);
    ShowScoreTable();
    fprintf(stderr, "%s---\n", RebuiltText().c_str());
}

/* ------------------------------------------------------------- parent side */

// A run on December 23 at 12:25, in the quarter hour of the contest log's last QSO, with a log placed.
HarnessOptions WithLog(const std::string& log) {
    HarnessOptions o;
    o.start = {2026, 12, 23, 12, 25, 0};
    o.files = {{"QQ1ABC.all", log}};
    return o;
}

// An editing run and the start after it that reads the rewritten log back.
struct EditorSession {
    HarnessResult edit, next;
    std::string editedLog, nextLog;  // the log the editor left, and the log the next start wrote
    std::string editRebuilt, editSide, nextRebuilt;
};

// The part of a run's standard error before or after the "---" line.
std::string Part(const std::string& err, bool before) {
    size_t at = err.find("---\n");
    if (at == std::string::npos) return before ? err : "";
    return before ? err.substr(0, at) : err.substr(at + 4);
}

// Runs the editor with keys (Alt+E first) on a placed log, then a start in the same directory.
EditorSession RunEditor(const std::string& log, const HarnessScript& keys, int limit = QsoTableSlots) {
    EditorSession s;
    s.edit = HarnessRun(keys, [limit] { EditBody(limit); }, WithLog(log));
    s.editedLog = s.edit.File("QQ1ABC.all");
    s.editRebuilt = Part(s.edit.err, true);
    s.editSide = Part(s.edit.err, false);
    HarnessOptions again = WithLog("");
    again.files.clear();
    again.dir = s.edit.dir;
    s.next = HarnessRun(HarnessScript(), RecoverBody, again);
    s.nextLog = s.next.File("QQ1ABC.all");
    s.nextRebuilt = Part(s.next.err, true);
    return s;
}

// The rewritten log, the totals, the tours, the worked table and the score and tour tables on the screen
// are what the next start rebuilds from the file.
void ExpectSameAsNextStart(const EditorSession& s) {
    ASSERT_EQ(s.edit.end, EndReturned) << s.edit.err;
    ASSERT_EQ(s.next.end, EndReturned) << s.next.err;
    EXPECT_EQ(s.nextRebuilt, s.editRebuilt);
    std::vector<std::string> edited = HarnessLines(s.editedLog), next = HarnessLines(s.nextLog);
    ASSERT_EQ(next.size(), edited.size());
    for (size_t i = 0; i < edited.size(); i++) {
        if (i == 9) {
            // A rewrite numbers the first QSO " 0"; a start leaves its band-change number blank.
            EXPECT_EQ(edited[i].substr(18, 2), " 0");
            EXPECT_EQ(next[i].substr(18, 2), "  ");
            edited[i].replace(18, 2, "  ");
        }
        EXPECT_EQ(next[i], edited[i]) << "line " << i + 1;
    }
    for (int row = 3; row <= 12; row++)
        EXPECT_EQ(s.next.screen.Text(23, row, 35), s.edit.screen.Text(23, row, 35)) << "row " << row;
}

// Keys of the script repeated: an extended key times times.
HarnessScript& Repeat(HarnessScript& s, int scan, int times) {
    for (int i = 0; i < times; i++) s.Ext(scan);
    return s;
}

// The edit cases: keys after Alt+E (the last QSO is selected, the cursor on the last received character),
// the QSO lines of the rewritten log, and the totals after it.
struct EditCase {
    const char* name;
    void (*keys)(HarnessScript& s);
    std::vector<QsoLine> lines;
    const char* totals[3];  // the grand, tour 1 and tour 2 lines of the rebuilt state
    const char* sent;       // the sent text when the editor has closed
};

// The contest log with some lines replaced (a call of nullptr drops the line).
std::vector<QsoLine> ContestWith(std::vector<std::pair<int, QsoLine>> changes) {
    std::vector<QsoLine> out = Contest;
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (it->second.call) out[it->first - 1] = it->second;
        else out.erase(out.begin() + it->first - 1);
    }
    return out;
}

const QsoLine Dropped = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

const EditCase EditCases[] = {
    {"call of the last QSO to a call worked on 7 in this tour: a duplicate",
     [](HarnessScript& s) { Repeat(Repeat(s.Ext(Home), Right, 13), Del, 6).Keys("QQ2EEE").Key(Enter); },
     ContestWith({{8, {"7  ", "  ", "12:22", "QQ2EEE", "1008", "3005", "-"}}}),
     {"grand 8 15", "tour 1 5 12", "tour 2 3 3"}, "1009"},
    {"band of the 14 MHz QSO typed as 80: scored on 3.5, the later band changes renumbered",
     [](HarnessScript& s) { Repeat(Repeat(s, Up, 6).Ext(Home), Del, 2).Keys("80").Key(Enter); },
     ContestWith({{2, {"3.5", " 1", "12:03", "QQ2BBB", "1002", "1007", "1"}},
                  {3, {"3.5", "  ", "12:05", "QQ2AAA", "1003", "3010", "3"}},
                  {7, {"7  ", " 2", "12:20", "QQ2EEE", "1007", "2004", "2"}}}),
     {"grand 8 18", "tour 1 5 12", "tour 2 3 6"}, "1009"},
    {"time 12:16 back to 12:14: into tour 1, where QQ2AAA on 3.5 is a duplicate",
     [](HarnessScript& s) { Repeat(Repeat(s, Up, 2).Ext(Home), Right, 8).Ext(Del).Keys("4").Key(Enter); },
     ContestWith({{6, {"3.5", "  ", "12:14", "QQ2AAA", "1006", "1003", "-"}}}),
     {"grand 8 17", "tour 1 6 12", "tour 2 2 5"}, "1009"},
    {"received exchange 4001 retyped as 3: stored 1003, one point",
     [](HarnessScript& s) {
         Repeat(s, Up, 4).Ext(End).Ext(Right);
         for (int i = 0; i < 5; i++) s.Key(Backspace);
         s.Keys("3").Key(Enter);
     },
     ContestWith({{4, {"3.5", "  ", "12:10", "QQ2CCC", "1004", "1003", "1"}}}),
     {"grand 8 15", "tour 1 5 9", "tour 2 3 6"}, "1009"},
    {"a middle QSO blanked with Ctrl+Y and left with Down",
     [](HarnessScript& s) { Repeat(s, Up, 3).Key(CtrlY).Ext(Down).Key(Enter); }, ContestWith({{5, Dropped}}),
     {"grand 7 16", "tour 1 4 10", "tour 2 3 6"}, "1009"},
    {"the call of a middle QSO removed character by character: the QSO is deleted, not shifted",
     [](HarnessScript& s) { Repeat(Repeat(Repeat(s, Up, 3).Ext(Home), Right, 13), Del, 12).Ext(Down).Key(Enter); },
     ContestWith({{5, Dropped}}), {"grand 7 16", "tour 1 4 10", "tour 2 3 6"}, "1009"},
    {"the last two QSOs deleted: the sent number steps back once",
     [](HarnessScript& s) { s.Key(CtrlY).Ext(Up).Ext(AltY).Key(Esc); }, ContestWith({{7, Dropped}, {8, Dropped}}),
     {"grand 6 13", "tour 1 5 12", "tour 2 1 1"}, "1008"},
};

TEST(LogEditor, EachCorrectionIsWhatTheNextStartReadsBack) {
    for (auto& c : EditCases) {
        SCOPED_TRACE(c.name);
        HarnessScript keys;
        keys.Ext(AltE);
        c.keys(keys);
        EditorSession s = RunEditor(LogOf(ContestFirst(8)), keys);
        ExpectSameAsNextStart(s);
        std::vector<std::string> want;
        for (auto& l : c.lines) want.push_back(LineText(l));
        EXPECT_EQ(QsoLines(s.editedLog), want);
        // Totals and tours as worked by hand.
        for (const char* line : c.totals)
            EXPECT_NE(s.editRebuilt.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << s.editRebuilt;
        EXPECT_NE(s.editSide.find(std::string("sent '") + c.sent + "'"), std::string::npos) << s.editSide;
        // The editor's area is blue again and shows the last six QSOs of the rewritten log.
        std::string lastLine = want.back();
        EXPECT_EQ(s.edit.screen.Text(21, 20, 6), lastLine.substr(33, 6));
        EXPECT_EQ(s.edit.screen.Attr(8, 15), 0x17);
    }
}

TEST(LogEditor, AnEditedBandKeepsItsTextAndIsFoundOnItsBand) {
    // 80 typed over "7  " of QSO 7 (tour 2, the current one): the row shows 80 while the editor is open,
    // the log line shows 3.5, and on 3.5 the call is a duplicate whose details come from that QSO.
    HarnessScript s;
    s.Ext(AltE);
    s.Ext(Up).Ext(Home).Ext(Del).Ext(Del).Keys("80").Ext(Down).Snap().Key(Enter);
    s.Ext(AltV).Keys("QQ2EEE").Snap();
    HarnessResult r = HarnessRun(s, [] {
        StartFromLog(QsoTableSlots);
        for (;;) MainLoopStep();
    }, WithLog(LogOf(ContestFirst(8))));
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_EQ(r.snaps[0].Text(8, 19, 9), "80  12:20");
    EXPECT_EQ(r.snaps[0].cursorRow, 20);
    const HarnessScreen& dupe = r.snaps[1];
    EXPECT_EQ(dupe.Text(8, 21, 3), "3.5");
    EXPECT_EQ(dupe.Text(46, 21, 6), " DUPE ");
    EXPECT_EQ(dupe.Text(58, 20, 21), " 80  12:20 1007  2004");
    std::vector<std::string> lines = QsoLines(r.File("QQ1ABC.all"));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[6], LineText({"3.5", "  ", "12:20", "QQ2EEE", "1007", "2004", "2"}));
    EXPECT_EQ(lines[7], LineText({"7  ", " 3", "12:22", "QQ2CCC", "1008", "3005", "3"}));
}

TEST(LogEditor, ReceivedExchangesAreNormalisedByTheirTypedLength) {
    // From the last QSO up: each received exchange erased and retyped, then Up to the QSO before.
    const struct {
        const char* typed;
        const char* stored;
        const char* points;
    } cases[8] = {
        {"A", "A", "-"},       {"91234", "91234", "0"}, {"4123", "4123", "4"}, {"?", "?", "-"},
        {"", "?", "-"},        {"215", "2015", "2"},    {"25", "2005", "2"},   {"3", "1003", "1"},
    };
    HarnessScript keys;
    keys.Ext(AltE);
    for (int q = 7; q >= 0; q--) {
        keys.Ext(End).Ext(Right);
        for (int i = 0; i < 5; i++) keys.Key(Backspace);
        keys.Keys(cases[q].typed).Ext(Up);
    }
    keys.Key(Enter);
    EditorSession s = RunEditor(LogOf(ContestFirst(8)), keys);
    ExpectSameAsNextStart(s);
    std::vector<std::string> lines = QsoLines(s.editedLog);
    ASSERT_EQ(lines.size(), 8u);
    for (int q = 0; q < 8; q++) {
        QsoLine want = Contest[q];
        want.rcvd = cases[q].stored;
        want.points = cases[q].points;
        EXPECT_EQ(lines[q], LineText(want)) << "typed '" << cases[q].typed << "'";
    }
}

/* ---------------------------------------------------------------- browsing */

TEST(LogEditor, ThreeQsosStandOnTheLastRowsAndUpStopsAtTheFirst) {
    // Each step: a key and the screen row of the cursor after it (the edit line is on the selected row).
    const struct {
        int scan;
        int row;
    } steps[] = {
        {0, 20},  {Up, 19},   {Up, 18},       {Up, 18},      {CtrlHome, 18}, {PgUp, 18}, {PgDn, 18},
        {Down, 19}, {Down, 20}, {Down, 20}, {CtrlPgUp, 20}, {CtrlEnd, 20},
    };
    HarnessScript s;
    s.Ext(AltE);
    for (auto& st : steps) (st.scan ? s.Ext(st.scan) : s).Snap();
    HarnessResult r = HarnessRun(s, [] {
        StartFromLog(QsoTableSlots);
        MainLoopStep();
    }, WithLog(LogOf(ContestFirst(3))));
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    ASSERT_EQ(r.snaps.size(), sizeof steps / sizeof steps[0]);
    for (size_t i = 0; i < r.snaps.size(); i++) {
        EXPECT_EQ(r.snaps[i].cursorRow, steps[i].row) << "step " << i;
        EXPECT_EQ(r.snaps[i].cursorCol, 44) << "step " << i;  // the cursor keeps its place: received, last digit
    }
    const char* const view[6] = {
        "",
        "",
        "",
        "   1.8 12:01    QQ2AAA       1001  2005  2",
        " 1 14  12:03    QQ2BBB       1002  1007  1",
        " 2 3.5 12:05    QQ2AAA       1003  3010  3",
    };
    for (int row = 0; row < 6; row++) {
        std::string want = std::string(view[row]) + std::string(51 - strlen(view[row]), ' ');
        EXPECT_EQ(r.snaps[0].Text(5, 15 + row, 51), want) << "row " << 15 + row;
        // Black on light grey while the editor is open; the row being edited black on cyan.
        EXPECT_EQ(r.snaps[0].Attr(5, 15 + row), 15 + row == r.snaps[0].cursorRow ? 0x30 : 0x70) << "row " << 15 + row;
    }
}

TEST(LogEditor, PagesAndJumpsThroughALongLog) {
    // Twelve QSOs QQ2AAA..QQ2LLL. Each step: a key, the call on the cursor's row, that row, the call on row 15.
    const struct {
        int scan;
        const char* selected;
        int row;
        const char* first;
    } steps[] = {
        {0, "QQ2LLL", 20, "QQ2GGG"},        {PgUp, "QQ2GGG", 20, "QQ2BBB"},  {PgUp, "QQ2FFF", 20, "QQ2AAA"},
        {PgUp, "QQ2FFF", 20, "QQ2AAA"},     {Up, "QQ2EEE", 19, "QQ2AAA"},    {PgDn, "QQ2JJJ", 19, "QQ2FFF"},
        {Down, "QQ2KKK", 20, "QQ2FFF"},     {Down, "QQ2LLL", 20, "QQ2GGG"},  {Down, "QQ2LLL", 20, "QQ2GGG"},
        {PgDn, "QQ2LLL", 20, "QQ2GGG"},     {CtrlHome, "QQ2AAA", 15, "QQ2AAA"}, {Up, "QQ2AAA", 15, "QQ2AAA"},
        {PgUp, "QQ2AAA", 15, "QQ2AAA"},     {PgDn, "QQ2FFF", 15, "QQ2FFF"},  {CtrlEnd, "QQ2LLL", 20, "QQ2GGG"},
        {CtrlPgUp, "QQ2AAA", 15, "QQ2AAA"}, {CtrlPgDn, "QQ2LLL", 20, "QQ2GGG"},
    };
    HarnessScript s;
    s.Ext(AltE);
    for (auto& st : steps) (st.scan ? s.Ext(st.scan) : s).Snap();
    s.Key(Enter);
    EditorSession run = RunEditor(GeneratedLog(12), s);
    ASSERT_EQ(run.edit.end, EndReturned) << run.edit.err;
    ASSERT_EQ(run.edit.snaps.size(), sizeof steps / sizeof steps[0]);
    for (size_t i = 0; i < run.edit.snaps.size(); i++) {
        const HarnessScreen& sc = run.edit.snaps[i];
        EXPECT_EQ(sc.cursorRow, steps[i].row) << "step " << i;
        EXPECT_EQ(sc.Text(21, sc.cursorRow, 6), steps[i].selected) << "step " << i;
        EXPECT_EQ(sc.Text(21, 15, 6), steps[i].first) << "step " << i;
    }
    // Browsing changes nothing: the log is not rewritten (a rewrite would number the first QSO " 0").
    EXPECT_EQ(run.editedLog, run.nextLog);
}

TEST(LogEditor, LeavingWithoutAChangeDoesNotRewriteTheLog) {
    // Backspace at the first place and Del after the end change nothing either.
    HarnessScript s;
    s.Ext(AltE).Ext(Up).Ext(Down).Ext(Home).Key(Backspace).Ext(End).Ext(Right).Ext(Right).Ext(Del).Ext(Left);
    s.Ext(PgUp).Ext(PgDn).Key(Enter);
    EditorSession run = RunEditor(LogOf(ContestFirst(8)), s);
    ASSERT_EQ(run.edit.end, EndReturned) << run.edit.err;
    EXPECT_EQ(run.editedLog, run.nextLog);
    EXPECT_EQ(QsoLines(run.editedLog)[0].substr(18, 2), "  ");
}

/* ------------------------------------------------------------------ bounds */

TEST(LogEditor, AfterDeletingTheLastQsoTheSelectionStaysOnTheLog) {
    // Six QSOs: the last blanked, Ctrl+Home deletes it and selects the first; five QSOs then fill the
    // view from its bottom row, so five Downs end on the real last QSO and a sixth does nothing.
    HarnessScript s;
    s.Ext(AltE).Key(CtrlY).Ext(CtrlHome).Snap();
    Repeat(s, Down, 5).Snap().Ext(Down).Snap().Key(CtrlY).Ext(Up).Key(Enter);
    EditorSession run = RunEditor(LogOf(ContestFirst(6)), s);
    ExpectSameAsNextStart(run);
    ASSERT_EQ(run.edit.snaps.size(), 3u);
    const HarnessScreen& first = run.edit.snaps[0];
    EXPECT_EQ(first.cursorRow, 16);
    EXPECT_EQ(first.Text(5, 15, 51), std::string(51, ' '));
    const char* const calls[5] = {"QQ2AAA", "QQ2BBB", "QQ2AAA", "QQ2CCC", "QQ2DDD"};
    for (int i = 0; i < 5; i++) EXPECT_EQ(first.Text(21, 16 + i, 6), calls[i]) << "row " << 16 + i;
    for (int i = 1; i < 3; i++) {
        EXPECT_EQ(run.edit.snaps[i].cursorRow, 20);
        EXPECT_EQ(run.edit.snaps[i].Text(21, 20, 17), "QQ2DDD       1005");
    }
    // QSO 5, blanked and left with Up, was then the last: four QSOs stay, the sent number steps back once.
    std::vector<std::string> want;
    for (auto& l : ContestFirst(4)) want.push_back(LineText(l));
    EXPECT_EQ(QsoLines(run.editedLog), want);
    EXPECT_NE(run.editSide.find("sent '1006'"), std::string::npos) << run.editSide;
}

TEST(LogEditor, DeletingEveryQsoLeavesTheHeaderAndTheClockAtMidnight) {
    HarnessScript s;
    s.Ext(AltE).Key(CtrlY).Ext(Up).Key(CtrlY).Key(Enter);
    HarnessResult r = HarnessRun(s, [] { EditBody(QsoTableSlots); }, WithLog(LogOf(ContestFirst(2))));
    ASSERT_EQ(r.end, EndReturned) << r.err;
    std::vector<std::string> lines = HarnessLines(r.File("QQ1ABC.all"));
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "Contest: REPUBLIC OF BASHKORTOSTAN OPEN CHAMPIONSHIP");
    EXPECT_NE(r.err.find("grand 0 0\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kept 0 missing 0 last '' clock 0:0 '00'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("sent '1002'"), std::string::npos) << r.err;
    for (int row = 15; row <= 20; row++) EXPECT_EQ(r.screen.Text(5, row, 51), std::string(51, ' ')) << row;
    EXPECT_EQ(r.screen.Text(42, 11, 12), " 1    0    0");
}

TEST(LogEditor, TheCursorNeverPassesTheEndOfTheLine) {
    // The received exchange erased leaves 32 characters: End and Right stop just after them; a blanked
    // line of 39 spaces lets End reach 37 and Right 38; typing at the last place stays at 38.
    const struct {
        const char* what;
        int column;  // screen column of the cursor (the line starts at column 8)
    } steps[] = {
        {"erased", 40}, {"End", 40}, {"Right x3", 40}, {"Del", 40}, {"typed 30", 42}, {"blanked, End", 44},
        {"Right x3", 45}, {"typed 8", 45},
    };
    HarnessScript s;
    s.Ext(AltE).Ext(End).Ext(Right);
    for (int i = 0; i < 5; i++) s.Key(Backspace);
    s.Snap().Ext(End).Snap();
    Repeat(s, Right, 3).Snap().Ext(Del).Snap().Keys("30").Snap().Key(CtrlY).Ext(End).Snap();
    Repeat(s, Right, 3).Snap().Keys("ABCDEFGH").Snap();
    HarnessResult r = HarnessRun(s, [] {
        StartFromLog(QsoTableSlots);
        MainLoopStep();
    }, WithLog(LogOf(ContestFirst(8))));
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    ASSERT_EQ(r.snaps.size(), sizeof steps / sizeof steps[0]);
    for (size_t i = 0; i < r.snaps.size(); i++) {
        EXPECT_EQ(r.snaps[i].cursorCol, steps[i].column) << steps[i].what;
        EXPECT_EQ(r.snaps[i].cursorRow, 20) << steps[i].what;
    }
    EXPECT_EQ(r.snaps[4].Text(8, 20, 37), "7   12:22    QQ2CCC       1008  30   ");
    // What is typed at the 38th place stands after the 37 characters the line shows.
    EXPECT_EQ(r.snaps[7].Text(8, 20, 38), std::string(38, ' '));
}

TEST(LogEditor, RefusesWhileLoggedQsosAreMissingFromMemory) {
    // Only 3 of the 8 QSOs fit in memory: a rewrite would lose 5 from the disk, so nothing is edited.
    HarnessScript s;
    s.Ext(AltE).Snap().Ext(Up);
    EditorSession run = RunEditor(LogOf(ContestFirst(8)), s, 3);
    ASSERT_EQ(run.edit.end, EndReturned) << run.edit.err;
    ASSERT_EQ(run.edit.snaps.size(), 1u);
    EXPECT_EQ(run.edit.snaps[0].Text(5, 20, 51), " Log is larger than memory: no editing. Any key... ");
    EXPECT_EQ(run.edit.snaps[0].Attr(5, 20), 0x4F);
    EXPECT_EQ(run.editedLog, run.nextLog);
    EXPECT_EQ(QsoLines(run.editedLog).size(), 8u);
    EXPECT_NE(run.editRebuilt.find("kept 3 missing 5"), std::string::npos) << run.editRebuilt;
    // The extended key that answered the message was read whole; the last QSOs are back on the screen.
    EXPECT_NE(run.editSide.find("call '' queued 0"), std::string::npos) << run.editSide;
    EXPECT_EQ(run.edit.screen.Text(21, 20, 6), "QQ2AAA");
    EXPECT_EQ(run.edit.screen.Attr(21, 20), 0x17);
}

TEST(LogEditor, ARowTheNextStartCouldNotReadBackIsNotLeft) {
    // The reader needs a ":" in the time and a sent exchange: a key that would leave such a row keeps it,
    // with the cursor on the field to correct; once corrected the row goes as usual.
    const struct {
        const char* what;
        void (*spoil)(HarnessScript& s);
        int leave;  // the leaving key: a plain code, or 256 + a scan code
        int column;
        void (*correct)(HarnessScript& s);
    } cases[] = {
        {"time without its colon", [](HarnessScript& s) { Repeat(s.Ext(Home), Right, 6).Ext(Del); }, Enter, 12,
         [](HarnessScript& s) { Repeat(s, Right, 2).Keys(":"); }},
        {"time without its colon, left upwards", [](HarnessScript& s) { Repeat(s.Ext(Home), Right, 6).Ext(Del); },
         256 + Up, 12, [](HarnessScript& s) { Repeat(s, Right, 2).Keys(":"); }},
        {"the whole time deleted (the later fields move up as when the call is removed)",
         [](HarnessScript& s) { Repeat(Repeat(s.Ext(Home), Right, 4), Del, 5); }, 256 + Up, 16,
         [](HarnessScript& s) { s.Keys("12:22 "); }},
        {"no sent exchange",
         [](HarnessScript& s) {
             s.Ext(End).Ext(Right);
             for (int i = 0; i < 11; i++) s.Key(Backspace);
         },
         256 + PgUp, 28, [](HarnessScript& s) { s.Keys("1008 3005"); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        HarnessScript s;
        s.Ext(AltE);
        c.spoil(s);
        (c.leave >= 256 ? s.Ext(c.leave - 256) : s.Key(c.leave)).Snap();
        c.correct(s);
        s.Key(Enter);
        EditorSession run = RunEditor(LogOf(ContestFirst(8)), s);
        ExpectSameAsNextStart(run);
        ASSERT_EQ(run.edit.snaps.size(), 1u);
        const HarnessScreen& held = run.edit.snaps[0];
        EXPECT_EQ(held.cursorRow, 20);
        EXPECT_EQ(held.cursorCol, c.column);
        EXPECT_EQ(held.Attr(8, 20), 0x30);  // the editor is still open, the row held still marked
        EXPECT_EQ(held.Text(21, 15, 6), "QQ2AAA");  // on the same page (QSO 3 on the first row)
        std::vector<std::string> lines = QsoLines(run.editedLog);
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines[7], LineText(Contest[7]));
    }
}

TEST(LogEditor, AHeldRowSaysWhyBesideItUntilItIsTakenOrGivenUp) {
    // The row must read back as the QSO it shows: a band that is no band, a time that is no time of the
    // day, a missing sent exchange or a word too many (a space typed into the call would split it and
    // push the exchanges along) hold the row, the cursor on the first bad field and the reason beside
    // the row in the editor's colours. The mended row goes with Up and the reason with it.
    const struct {
        const char* what;
        void (*spoil)(HarnessScript& s);
        int column;  // of the cursor while held
        const char* reason;
        void (*mend)(HarnessScript& s);
    } cases[] = {
        {"a space typed into the call", [](HarnessScript& s) { Repeat(s.Ext(Home), Right, 16).Keys(" "); }, 21,
         "FIELDS?", [](HarnessScript& s) { Repeat(s, Right, 3).Ext(Del); }},
        {"a word typed after the received exchange", [](HarnessScript& s) { s.Ext(End).Ext(Right).Keys(" 7"); }, 45,
         "FIELDS?", [](HarnessScript& s) { s.Ext(Del); }},
        {"band 50", [](HarnessScript& s) { Repeat(s.Ext(Home), Del, 3).Keys("50"); }, 8, "BAND?",
         [](HarnessScript& s) { s.Ext(Home).Ext(Del).Ext(Del).Keys("7"); }},
        {"the band deleted", [](HarnessScript& s) { Repeat(s.Ext(Home), Del, 4); }, 8, "BAND?",
         [](HarnessScript& s) { s.Ext(Home).Keys("7 "); }},
        {"minute 75", [](HarnessScript& s) { Repeat(Repeat(s.Ext(Home), Right, 7), Del, 2).Keys("75"); }, 12, "TIME?",
         [](HarnessScript& s) { Repeat(Repeat(s, Right, 3), Del, 2).Keys("22"); }},
        {"hour 25", [](HarnessScript& s) { Repeat(Repeat(s.Ext(Home), Right, 4), Del, 2).Keys("25"); }, 12, "TIME?",
         [](HarnessScript& s) { Repeat(s, Del, 2).Keys("12"); }},
        {"a one-digit minute", [](HarnessScript& s) { Repeat(s.Ext(Home), Right, 7).Ext(Del); }, 12, "TIME?",
         [](HarnessScript& s) { Repeat(s, Right, 3).Keys("2"); }},
        {"no sent exchange",
         [](HarnessScript& s) {
             s.Ext(End).Ext(Right);
             for (int i = 0; i < 11; i++) s.Key(Backspace);
         },
         28, "FIELDS?", [](HarnessScript& s) { s.Keys("1008 3005"); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        HarnessScript s;
        s.Ext(AltE);
        c.spoil(s);
        s.Key(Enter).Snap();
        c.mend(s);
        s.Ext(Up).Snap().Key(Enter);
        EditorSession run = RunEditor(LogOf(ContestFirst(8)), s);
        ExpectSameAsNextStart(run);
        ASSERT_EQ(run.edit.snaps.size(), 2u);
        const HarnessScreen& held = run.edit.snaps[0];
        EXPECT_EQ(held.cursorRow, 20);
        EXPECT_EQ(held.cursorCol, c.column) << held.Dump();
        EXPECT_EQ(held.Text(48, 20, 8), (std::string(c.reason) + "        ").substr(0, 8));
        EXPECT_EQ(held.Attr(48, 20), 0x70);  // black on light grey, as the editor's texts
        const HarnessScreen& taken = run.edit.snaps[1];
        EXPECT_EQ(taken.cursorRow, 19);
        EXPECT_EQ(taken.Text(48, 20, 8), "        ");
        std::vector<std::string> lines = QsoLines(run.editedLog);
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines[7], LineText(Contest[7]));
    }
    // Given up with Esc: the editor closes, the QSO keeps its line, and the reason is gone with the editor.
    HarnessScript s;
    s.Ext(AltE);
    Repeat(s.Ext(Home), Right, 16).Keys(" ");
    s.Key(Enter).Key(Esc);
    EditorSession run = RunEditor(LogOf(ContestFirst(8)), s);
    ASSERT_EQ(run.edit.end, EndReturned) << run.edit.err;
    EXPECT_EQ(QsoLines(run.editedLog)[7], LineText(Contest[7]));
    EXPECT_EQ(run.edit.screen.Text(48, 20, 7), "       ");
}

TEST(LogEditor, EscAndAltXLeaveAnUnreadableRowAsItWas) {
    // The way out of a held row: the editor closes and the QSO keeps the line it had.
    const struct {
        const char* what;
        int leave;
    } cases[] = {{"Esc", Esc}, {"Alt+X", 256 + 45}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        HarnessScript s;
        s.Ext(AltE);
        Repeat(s.Ext(Home), Right, 6).Ext(Del);  // the time loses its colon
        c.leave >= 256 ? s.Ext(c.leave - 256) : s.Key(c.leave);
        EditorSession run = RunEditor(LogOf(ContestFirst(8)), s);
        EXPECT_EQ(run.edit.end, EndReturned) << run.edit.err;  // a run still waiting for a key ends otherwise
        std::vector<std::string> lines = QsoLines(run.editedLog);
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines[7], LineText(Contest[7]));
    }
}

TEST(LogEditor, ACallBeginningWithAByteAbove127IsKept) {
    // Only a call beginning before "1" (space, ".", "/", "0") deletes its QSO; a CP866 letter does not.
    QsoLine odd = Contest[0];
    odd.call = "\xC6QQ2AAA";
    HarnessScript s;
    s.Ext(AltE).Ext(Up).Ext(Home).Keys("X").Key(Backspace).Key(Enter);
    EditorSession run = RunEditor(LogOf({odd, Contest[1]}), s);
    std::vector<std::string> lines = QsoLines(run.editedLog);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\xC6QQ2AAA"), std::string::npos);
}

/* ------------------------------------------------------------------- years */

TEST(LogEditor, EachQsoKeepsItsYearThroughTheEditorTheRewriteAndTheReports) {
    // A contest over New Year, edited just after midnight and again a year later: every QSO keeps its
    // own date and year in the rewritten log, after the next start and in the band files, and the
    // summaries are dated by the contest's last QSO.
    std::vector<std::string> dated = {
        LineText({"1.8", "  ", "23:58", "QQ2AAA", "1001", "2005", "2"}),
        LineText({"1.8", "  ", "23:59", "QQ2BBB", "1002", "3005", "3"}),
        LineText({"1.8", "  ", "00:01", "QQ2CCC", "1003", "4005", "4"}),
    };
    dated[0].replace(0, 11, "DEC.31.2026");
    dated[1].replace(0, 11, "DEC.31.2026");
    dated[2].replace(0, 11, "JAN.01.2027");
    const std::string log = dated[0] + "\r\n" + dated[1] + "\r\n" + dated[2] + "\r\n";
    const struct {
        const char* what;
        WallTime clock;
    } cases[] = {{"just after midnight", {2027, 1, 1, 0, 5, 0}}, {"a year later", {2028, 6, 1, 12, 0, 0}}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        HarnessOptions o = WithLog(log);
        o.start = c.clock;
        HarnessScript s;
        s.Ext(AltE).Ext(Up).Ext(End).Key(Backspace).Keys("7").Key(Enter);  // QQ2BBB sent 3007
        HarnessResult r = HarnessRun(s, [] {
            EditBody(QsoTableSlots);
            WriteSummaryFiles();
            WriteBandFiles();
        }, o);
        ASSERT_EQ(r.end, EndReturned) << r.err;
        std::vector<std::string> lines = QsoLines(r.File("QQ1ABC.all"));
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].substr(0, 11), "DEC.31.2026");
        EXPECT_EQ(lines[1].substr(0, 11), "DEC.31.2026");
        EXPECT_EQ(lines[1].substr(53, 4), "3007");  // the edit was rewritten
        EXPECT_EQ(lines[2].substr(0, 11), "JAN.01.2027");
        std::vector<std::string> band = QsoLines(r.File("QQ1ABC.1_8"));
        ASSERT_EQ(band.size(), 4u);  // and the total line
        EXPECT_EQ(band[3].substr(0, 19), "Total on this band:");
        for (size_t i = 0; i < lines.size(); i++) EXPECT_EQ(band[i].substr(0, 11), lines[i].substr(0, 11)) << i;
        std::string sum = r.File("QQ1ABC.sum"), rus = r.File("QQ1ABC.rus");
        EXPECT_NE(sum.find("\r\n   Date: JAN.01.2027\r\n"), std::string::npos) << sum;
        EXPECT_NE(rus.find(": JAN.01.2027\r\n"), std::string::npos);
        // The next start reads the same dates back.
        HarnessOptions again;
        again.start = c.clock;
        again.dir = r.dir;
        HarnessResult n = HarnessRun(HarnessScript(), RecoverBody, again);
        ASSERT_EQ(n.end, EndReturned) << n.err;
        EXPECT_EQ(QsoLines(n.File("QQ1ABC.all"))[2], lines[2]);
        EXPECT_EQ(QsoLines(n.File("QQ1ABC.all"))[1].substr(0, 11), "DEC.31.2026");
    }
}

/* -------------------------------------------------------------- random keys */

// A random editor key other than the ones that close it: mostly moves, cursor keys, typing and blanking.
void AddRandomKey(std::mt19937& rng, HarnessScript& s) {
    static const int moves[] = {Up, Down, PgUp, PgDn, CtrlEnd, CtrlPgDn, CtrlHome, CtrlPgUp};
    static const int cursor[] = {Home, End, Left, Right, Del};
    static const char typed[] = " ./0123456789:ABCQZaqz";
    int pick = (int)(rng() % 100);
    if (pick < 30) s.Ext(moves[rng() % 8]);
    else if (pick < 50) s.Ext(cursor[rng() % 5]);
    else if (pick < 57) rng() % 2 ? s.Key(CtrlY) : s.Ext(AltY);
    else if (pick < 62) s.Key(Backspace);
    else if (pick < 92) s.Key(typed[rng() % (sizeof typed - 1)]);
    else if (pick < 96) {
        int code = 1 + (int)(rng() % 255);
        s.Key(code == Enter || code == Esc ? 'X' : code);
    } else {
        int scan = 1 + (int)(rng() % 255);
        s.Ext(scan == AltE || scan == 45 ? Right : scan);
    }
}

// True when a screen row holds nothing in columns 5-55.
bool BlankRow(const HarnessScreen& sc, int row) { return sc.Text(5, row, 51) == std::string(51, ' '); }

TEST(LogEditorFuzz, RandomKeysKeepTheSelectionOnTheLogAndTheLogWhole) {
    const int sizes[] = {1, 3, 6, 7, 12};
    for (unsigned seed = 1; seed <= 16; seed++) {
        int size = sizes[seed % 5];
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(size) + " QSOs");
        std::mt19937 rng(seed);
        HarnessScript s;
        s.Ext(AltE).Snap();
        for (int i = 0; i < 400; i++) {
            AddRandomKey(rng, s);
            s.Snap();
        }
        // A row the next start could not read back is held open; a blanked row can always be left.
        s.Key(CtrlY).Key(Enter);
        EditorSession run = RunEditor(GeneratedLog(size), s);
        ASSERT_EQ(run.edit.end, EndReturned) << run.edit.err;
        // While the editor is open the cursor is in the edit line and every row below it holds a QSO:
        // no row past the last QSO is ever shown or selected.
        for (size_t i = 0; i < run.edit.snaps.size(); i++) {
            const HarnessScreen& sc = run.edit.snaps[i];
            ASSERT_GE(sc.cursorRow, 15) << "key " << i;
            ASSERT_LE(sc.cursorRow, 20) << "key " << i;
            ASSERT_GE(sc.cursorCol, 8) << "key " << i;
            ASSERT_LE(sc.cursorCol, 45) << "key " << i;
            for (int row = sc.cursorRow + 1; row <= 20; row++) ASSERT_FALSE(BlankRow(sc, row)) << "key " << i;
        }
        // The log on disk, the table and the totals agree, and the next start reads the same QSOs back.
        std::vector<std::string> qsos = QsoLines(run.editedLog);
        char kept[32];
        snprintf(kept, sizeof kept, "kept %d missing 0", (int)qsos.size());
        EXPECT_NE(run.editRebuilt.find(kept), std::string::npos) << run.editRebuilt;
        EXPECT_EQ(atoi(run.editRebuilt.c_str() + strlen("grand ")), (int)qsos.size());
        ASSERT_EQ(run.next.end, EndReturned) << run.next.err;
        EXPECT_EQ(QsoLines(run.nextLog).size(), qsos.size());
    }
}

}  // namespace

/* ------------------------------------------------------------- row mark */

namespace {

// The six view rows (screen rows 15-20, columns 5-55) as text, each followed by how it is coloured:
// " <" for the row being edited (black on cyan from column 5 to 47, the rest black on light grey),
// "" for a row all black on light grey, " blue" all light grey on blue (the editor closed), else " ?".
std::vector<std::string> MarkedView(const HarnessScreen& screen) {
    std::vector<std::string> out;
    for (int row = 15; row <= 20; row++) {
        std::string text = screen.Text(5, row, 51);
        text.erase(text.find_last_not_of(' ') + 1);
        bool marked = true, grey = true, blue = true;
        for (int col = 5; col <= 55; col++) {
            int a = screen.Attr(col, row);
            marked = marked && a == (col <= 47 ? 0x30 : 0x70);
            grey = grey && a == 0x70;
            blue = blue && a == 0x17;
        }
        out.push_back(text + (marked ? " <" : grey ? "" : blue ? " blue" : " ?"));
    }
    return out;
}

}  // namespace

TEST(LogEditor, TheRowBeingEditedIsMarked) {
    HarnessScript s;
    s.Ext(AltE).Snap().Ext(Up).Snap();
    for (int i = 0; i < 4; i++) s.Key(Backspace);
    s.Keys("1013").Ext(Up).Snap().Ext(PgUp).Snap().Key(Enter).Snap();
    HarnessResult r = HarnessRun(s, [] {
        StartFromLog(QsoTableSlots);
        MainLoopStep();
        MainLoopStep();  // the next entry waits for a key: the screen after the editor is seen
    }, WithLog(LogOf(Contest)));
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    ASSERT_EQ(r.snaps.size(), 5u);
    const std::vector<std::string> golden[5] = {
        // Alt+E: the last QSO is in hand.
        {" 2 3.5 12:05    QQ2AAA       1003  3010  3", "   3.5 12:10    QQ2CCC       1004  4001  4",
         "   3.5 12:14    QQ2DDD       1005  2002  2", "   3.5 12:16    QQ2AAA       1006  1003  1",
         " 3 7   12:20    QQ2EEE       1007  2004  2", "   7   12:22    QQ2CCC       1008  3005  3 <"},
        // Up: the mark goes up with it, the row left is as before.
        {" 2 3.5 12:05    QQ2AAA       1003  3010  3", "   3.5 12:10    QQ2CCC       1004  4001  4",
         "   3.5 12:14    QQ2DDD       1005  2002  2", "   3.5 12:16    QQ2AAA       1006  1003  1",
         " 3 7   12:20    QQ2EEE       1007  2004  2 <", "   7   12:22    QQ2CCC       1008  3005  3"},
        // Its received exchange corrected, then Up: the row left shows the correction, its points not yet counted.
        {" 2 3.5 12:05    QQ2AAA       1003  3010  3", "   3.5 12:10    QQ2CCC       1004  4001  4",
         "   3.5 12:14    QQ2DDD       1005  2002  2", "   3.5 12:16    QQ2AAA       1006  1003  1 <",
         " 3 7   12:20    QQ2EEE       1007  1013", "   7   12:22    QQ2CCC       1008  3005  3"},
        // PgUp: the page moves, the row in hand keeps its place on the screen.
        {"   1.8 12:01    QQ2AAA       1001  2005  2", " 1 14  12:03    QQ2BBB       1002  1007  1",
         " 2 3.5 12:05    QQ2AAA       1003  3010  3", "   3.5 12:10    QQ2CCC       1004  4001  4 <",
         "   3.5 12:14    QQ2DDD       1005  2002  2", "   3.5 12:16    QQ2AAA       1006  1003  1"},
    };
    for (int i = 0; i < 4; i++) EXPECT_EQ(MarkedView(r.snaps[i]), golden[i]) << "step " << i << "\n" << r.snaps[i].Dump();
    // Enter closes the editor: the last QSOs are back in their blue window, no mark is left.
    std::vector<std::string> closed = MarkedView(r.snaps[4]);
    for (int row = 0; row < 6; row++) EXPECT_EQ(closed[row].substr(closed[row].size() - 5), " blue") << closed[row];
    EXPECT_NE(closed[4].find("1013"), std::string::npos) << closed[4];
}
