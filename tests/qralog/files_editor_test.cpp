// The log editor and the rewrite after it: the list, the keys, corrections and deletions, the
// rescoring of the whole log, and edits that the next start could not read back.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/screen.h"
#include "qralog/core/opscreen.h"
#include "qralog/core/record.h"
#include "qralog/core/state.h"
#include "qralog/files/editor.h"
#include "qralog/files/input.h"
#include "qralog/files/quit.h"
#include "qralog/files/recovery.h"
#include "tests/qralog/support.h"

using namespace qra;

// From files_recovery_test.cpp.
namespace filestest {
std::string StateText();
void Station();
void RecoverBody();
int Field(const std::string& state, const std::string& label);
}  // namespace filestest

namespace {

using namespace filestest;

/* ---------------------------------------------------------------- set-up */

// A log of count QSOs, one a minute from 12:00 on band 1 in CW, calls QQ2AAA, QQ2AAB, ...
std::string LogOf(int count) {
    std::string log;
    for (int i = 0; i < count; i++) {
        char time[6], call[8], sent[4];
        snprintf(time, sizeof time, "12:%02d", i);
        snprintf(call, sizeof call, "QQ2AA%c", 'A' + i);
        snprintf(sent, sizeof sent, "%03d", i + 1);
        log += QralogLine("1.8", "CW", time, call, sent, "005", '6');
    }
    return log;
}

// The text of the log file's inode, to tell a rewritten file from the one that was there.
long InodeOf(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 ? (long)st.st_ino : -1;
}

// A start with the old log, the operating screen, then the editor; the state and the log file's
// inode before and after go to standard error.
void EditorBody() {
    Station();
    RecoverQraLog();
    DrawOperatingScreen();
    long before = InodeOf(QraLogFile.logName);
    EditLog();
    fprintf(stderr, "%sinode %s\n", StateText().c_str(), InodeOf(QraLogFile.logName) == before ? "same" : "new");
}

// Runs the editor on a log with the keys.
HarnessResult RunEditor(const std::string& log, const HarnessScript& keys) {
    HarnessOptions o;
    o.files = {{"QQ1ABC.all", log}};
    return HarnessRun(keys, EditorBody, o);
}

// A state text without the QSO texts in memory (an edited entry keeps its fields as typed, the
// replay of its log line normalises them), for comparing scores, tours and the worked table.
std::string ScoresOf(const std::string& state) {
    std::string out;
    size_t pos = 0;
    while (pos < state.size()) {
        size_t end = state.find('\n', pos);
        if (end == std::string::npos) end = state.size();
        std::string line = state.substr(pos, end - pos);
        if (line.rfind("entry ", 0) != 0 && line.rfind("inode ", 0) != 0 && line.rfind("sent ", 0) != 0)
            out += line + "\n";
        pos = end + 1;
    }
    return out;
}

// The state a fresh start recovers from the directory a run left.
std::string RecoveredState(const HarnessResult& r) {
    HarnessOptions o;
    o.dir = r.dir;
    HarnessResult n = HarnessRun(HarnessScript(), RecoverBody, o);
    EXPECT_EQ(n.end, EndReturned) << n.err;
    return n.err;
}

// The points characters of the QSO lines of a log file, in order.
std::string PointsOf(const std::string& log) {
    std::string out;
    std::vector<std::string> lines = HarnessLines(log);
    for (size_t i = 9; i < lines.size(); i++)
        if (lines[i].size() >= 66) out += lines[i][65];
    return out;
}

// Adds keys to a script: plain codes, 256 + scan code for an extended key.
void AddKeys(HarnessScript& s, const std::vector<int>& keys) {
    for (int k : keys) k >= FilesExtended ? (void)s.Ext(k - FilesExtended) : (void)s.Key(k);
}

// Home, then Del over the whole edit line: the QSO is deleted when the row is left.
void AddBlankLine(HarnessScript& s) {
    s.Ext(71);
    for (int i = 0; i < EditLineCapacity; i++) s.Ext(83);
}

/* ------------------------------------------------------------------ list */

TEST(FilesEditor, ThreeQsosFillTheListFromTheBottomAndUpStopsAtTheOldest) {
    HarnessScript s;
    s.Snap().Ext(72).Ext(72).Ext(72).Snap().Ext(119).Snap().Key(27);
    HarnessResult r = RunEditor(LogOf(3), s);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    ASSERT_EQ(r.snaps.size(), 3u);
    QralogExpectArea(r.snaps[0], 4, 52, 15, {
        " LOG EDITION:",
        "",
        "",
        " CW 1.8 12:00    QQ2AAA       001  005       6",
        " CW 1.8 12:01    QQ2AAB       002  005       6",
        " CW 1.8 12:02    QQ2AAC       003  005       6",
    });
    EXPECT_EQ(r.snaps[0].Attr(5, 16), 0x3F);  // white on cyan
    EXPECT_EQ(r.snaps[0].cursorCol, 46);       // edit position 42 of the newest QSO
    EXPECT_EQ(r.snaps[0].cursorRow, 20);
    // Up three times stops at the oldest QSO; Ctrl+Home with fewer than five QSOs does nothing.
    EXPECT_EQ(r.snaps[1].cursorRow, 18);
    EXPECT_EQ(r.snaps[2].cursorRow, 18);
    EXPECT_NE(r.err.find("inode same\n"), std::string::npos) << r.err;  // no change, no rewrite
}

TEST(FilesEditor, LeavingWithoutAChangeRewritesNothingAndPutsTheEntryBack) {
    HarnessOptions o;
    o.files = {{"QQ1ABC.all", LogOf(7)}};
    HarnessScript s;
    s.Ext(72).Ext(73).Ext(81).Ext(119).Ext(117).Ext(18);
    HarnessResult r = HarnessRun(s, [] {
        Station();
        RecoverQraLog();
        DrawOperatingScreen();
        snprintf(QraEntry.call, sizeof QraEntry.call, "QQ9XYZ");
        snprintf(QraEntry.rcvd, sizeof QraEntry.rcvd, "12");
        snprintf(QraStation.sentText, sizeof QraStation.sentText, "008");
        long before = InodeOf(QraLogFile.logName);
        EditLog();
        fprintf(stderr, "%s|%s|%s|%s\n", QraEntry.call, QraEntry.rcvd, QraStation.sentText,
                InodeOf(QraLogFile.logName) == before ? "same" : "new");
    }, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "QQ9XYZ|12|008|same\n");
    // The last-QSOs window is back in blue with the six newest QSOs.
    EXPECT_EQ(r.screen.Attr(5, 15), 0x17);
    EXPECT_EQ(QralogReadable(r.screen.Text(5, 20, 50)), "CW 1.8 12:06    QQ2AAG       007  005       6");
}

/* ------------------------------------------------------------- keys */

// Puts count QSOs in memory (one a minute from 12:00) without files, for the key tests.
void FillLog(int count) {
    ClearEntries();
    char text[64];
    for (int i = 0; i < count; i++) {
        snprintf(text, sizeof text, "DEC.23CW 1.8 12:%02d QQ2AA%c       %03d  005       6", i % 60, 'A' + i % 26, i + 1);
        StoreEntry(text);
    }
}

TEST(FilesEditor, MovingKeysKeepTheSelectionOnTheLog) {
    const int Up = FilesKeyUp, Down = FilesKeyDown, PgUp = FilesKeyPgUp, PgDn = FilesKeyPgDn;
    const int CtrlEnd = FilesKeyCtrlEnd, CtrlHome = FilesKeyCtrlHome, CtrlPgUp = FilesKeyCtrlPgUp;
    const int CtrlPgDn = FilesKeyCtrlPgDn;
    // QSOs in the log, top and row to start from, keys, and top and row after them.
    const struct {
        int count, top, row;
        std::vector<int> keys;
        int wantTop, wantRow;
    } cases[] = {
        {12, 6, 0, {PgUp}, 1, 0},        // PgUp from top 6 shows QSOs 1-5
        {12, 3, 2, {PgUp}, 1, 2},        // and from top 3 as well
        {12, 1, 2, {PgUp}, 1, 2},        // nothing from top 1
        {12, 11, 0, {PgUp}, 6, 0},
        {12, 1, 4, {PgDn}, 6, 4},        // top + 10 below the count: five on
        {12, 3, 0, {PgDn}, 8, 0},        // else the last page
        {12, 8, 4, {Down, Down}, 8, 4},  // the last QSO is the end
        {12, 1, 0, {Up}, 1, 0},          // the first QSO is the start
        {12, 2, 0, {Up}, 1, 0},          // Up at the first row scrolls
        {12, 2, 4, {Down}, 3, 4},        // Down at the last row scrolls
        {12, 5, 2, {CtrlHome}, 1, 0},
        {12, 5, 2, {CtrlPgUp}, 1, 0},
        {12, 1, 0, {CtrlEnd}, 8, 4},
        {12, 1, 0, {CtrlPgDn}, 8, 4},
        {3, -1, 4, {CtrlHome}, -1, 4},   // fewer than five: Ctrl+Home does nothing
        {3, -1, 4, {Up, Up, Up, Up}, -1, 2},
        {3, -1, 2, {Down, Down, Down}, -1, 4},
        {3, -1, 2, {PgDn, PgUp}, -1, 2},
        {4, 0, 1, {CtrlEnd}, 0, 4},
        {1, -3, 4, {Up, Down, PgUp, PgDn, CtrlHome, CtrlEnd}, -3, 4},
        {5, 1, 0, {Down, Down, Down, Down, Down, Down}, 1, 4},
    };
    for (auto& c : cases) {
        static int count, top, row;
        static std::vector<int> keys;
        count = c.count, top = c.top, row = c.row, keys = c.keys;
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            FillLog(count);
            memset(&QraEditor, 0, sizeof QraEditor);
            QraEditor.top = top;
            QraEditor.row = row;
            snprintf(QraEditor.line, sizeof QraEditor.line, "%s", "CW 1.8 12:00    QQ2AAA       001  005      ");
            QraEditor.position = EditPositionMax;
            for (int k : keys) EditorRunKey(k);
            fprintf(stderr, "%d %d\n", QraEditor.top, QraEditor.row);
        });
        ASSERT_EQ(r.end, EndReturned) << r.err;
        EXPECT_EQ(r.err, std::to_string(c.wantTop) + " " + std::to_string(c.wantRow) + "\n")
            << c.count << " " << c.top << " " << c.row;
    }
}

// The edit line of QSO 1 as the editor loads it: 42 characters.
const std::string Loaded = std::string("CW 1.8 12:00    ") + "QQ2AAA      " + " " + "001" + "  " + "005    " + " ";

// Runs keys of the editor on the loaded line from a position; the line, the position and whether it changed.
std::string TypeOnLoaded(int position, const std::vector<int>& keys) {
    static int from;
    static std::vector<int> run;
    from = position, run = keys;
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        FillLog(3);
        memset(&QraEditor, 0, sizeof QraEditor);
        QraEditor.top = -1;
        QraEditor.row = 4;
        snprintf(QraEditor.line, sizeof QraEditor.line, "%s", Loaded.c_str());
        QraEditor.position = from;
        for (int k : run) EditorRunKey(k);
        fprintf(stderr, "%s|%d|%d", QraEditor.line, QraEditor.position, QraEditor.changed);
    });
    EXPECT_EQ(r.end, EndReturned) << r.err;
    return r.err;
}

TEST(FilesEditor, TypingKeysEditTheLineAtThePosition) {
    ASSERT_EQ(Loaded.size(), 42u);
    const int Home = FilesKeyHome, End = FilesKeyEnd, Left = FilesKeyLeft, Right = FilesKeyRight, Del = FilesKeyDel;
    // Keys from position 42 of the loaded line, and the line, position and change flag after them.
    const struct {
        const char* name;
        std::vector<int> keys;
        std::string line;
        int position;
        bool changed;
    } cases[] = {
        {"a dot only at 5", {Home, '.', Right, '.', End, '.'}, Loaded, 42, false},
        {"a dot at 5", {Home, Right, Right, Right, Right, '.'}, "CW 1." + Loaded.substr(4), 6, true},
        {"a colon only at 10", {Home, ':', Right, Right, Right, Right, ':', End, ':'}, Loaded, 42, false},
        {"a colon at 10", {Home, Right, Right, Right, Right, Right, Right, Right, Right, Right, ':'},
         Loaded.substr(0, 9) + ":" + Loaded.substr(9), 11, true},
        {"nothing is inserted at 42", {'A', ' ', '7'}, Loaded, 42, false},
        {"lower case is upper case", {Home, 'q'}, "Q" + Loaded, 2, true},
        {"Backspace at 1 does nothing", {Home, 8}, Loaded, 1, false},
        {"Backspace deletes before the position", {8, 8}, Loaded.substr(0, 39) + Loaded.substr(41), 40, true},
        {"Backspace keeps the last character", {Home, Del, Del, Del, Del, Del, Del, Del, Del, Del, Del, Del, Del, Del,
                                                Del, Del, Del, Del, Del, Del, Del, Del, Del, Del, Del, Del, Del, Del,
                                                Del, Del, Del, Del, Del, Del, Del, Del, Del, Del, Del, Del, Del, Del,
                                                End, 8, 8},
         " ", 2, true},
        {"Del at the position", {Home, Del, Del, Del}, Loaded.substr(3), 1, true},
        {"Right and End stop at the end of a shorter line", {Home, Del, Del, Del, End, Right}, Loaded.substr(3), 40,
         true},
        {"Left stops at 1", {Home, Left, Left}, Loaded, 1, false},
        {"insert at the end of a shortened line", {8, 8, 8, 8, 8, 8, 8, '9'}, Loaded.substr(0, 34) + "9 ", 36, true},
    };
    for (auto& c : cases) {
        std::string out = TypeOnLoaded(EditPositionMax, c.keys);
        std::string want = c.line + "|" + std::to_string(c.position) + "|" + (c.changed ? "1" : "0");
        EXPECT_EQ(out, want) << c.name;
    }
    // A full line keeps 45 characters: the last one drops off.
    std::vector<int> tenX(10, 'X');
    EXPECT_EQ(TypeOnLoaded(1, tenX), std::string(10, 'X') + Loaded.substr(0, 35) + "|11|1");
}

/* --------------------------------------------------------- corrections */

TEST(FilesEditor, ACallChangedIntoADuplicateScoresNothing) {
    // QSO 3 of QQ2AAC becomes QQ2AAA on the same band in the same quarter hour: a duplicate.
    HarnessScript s;
    s.Ext(71);
    for (int i = 0; i < 16; i++) s.Ext(77);
    for (int i = 0; i < 6; i++) s.Ext(83);
    s.Keys("qq2aaa").Snap().Key(13);
    HarnessResult r = RunEditor(LogOf(3), s);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    ASSERT_EQ(r.snaps.size(), 1u);
    EXPECT_EQ(QralogReadable(r.snaps[0].Text(5, 20, 51)), "CW 1.8 12:02    QQ2AAA       003  005       6");
    EXPECT_EQ(PointsOf(r.File("QQ1ABC.all")), "66-");
    EXPECT_EQ(HarnessLines(r.File("QQ1ABC.all"))[11], "DEC.23.2026  1.8  CW  12:02  QQ2AAA       599 003 599 005        -");
    EXPECT_NE(r.err.find("grand 3 12 20\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("inode new\n"), std::string::npos) << r.err;
    EXPECT_EQ(ScoresOf(r.err), ScoresOf(RecoveredState(r)));
    // The score cells show the new totals: QSO points 12, QRA points 20, total 32.
    EXPECT_EQ(r.screen.Text(34, 11, 5), "   12");
    EXPECT_EQ(r.screen.Text(34, 12, 5), "   20");
    EXPECT_EQ(r.screen.Text(49, 12, 4), "  32");
}

TEST(FilesEditor, BandModeAndTimeCorrectionsRescoreTheLog) {
    // QSO 2 moves to 3.5 in SB; QSO 3 moves into the next quarter hour and its tour.
    HarnessScript s;
    s.Ext(72);  // QSO 2
    s.Ext(71).Ext(83).Ext(83).Keys("sb").Ext(77).Ext(83).Ext(83).Ext(83).Keys("3.5");
    s.Ext(80);  // QSO 3
    s.Ext(71);
    for (int i = 0; i < 10; i++) s.Ext(77);
    s.Ext(83).Ext(83).Keys("20").Key(13);
    HarnessResult r = RunEditor(LogOf(3), s);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    std::vector<std::string> lines = HarnessLines(r.File("QQ1ABC.all"));
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[10], "DEC.23.2026  3.5  SB  12:01  QQ2AAB       59  002 59  005        3");
    EXPECT_EQ(lines[11], "DEC.23.2026  1.8  CW  12:20  QQ2AAC       599 003 599 005        6");
    EXPECT_NE(r.err.find("tour 1 2 29\ntour 2 1 16\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("current 2 kept 3 missing 0 clock 12:20\n"), std::string::npos) << r.err;
    EXPECT_EQ(ScoresOf(r.err), ScoresOf(RecoveredState(r)));
}

/* ----------------------------------------------------------- deletions */

TEST(FilesEditor, DeletingAMiddleQsoRescoresTheLaterOnes) {
    // QSOs 1-5; QSO 5 repeats QSO 3's station in the same quarter hour, so it is a duplicate until
    // QSO 3 goes, and then the station's first QSO with its QRA points.
    std::string log = LogOf(4) + QralogLine("1.8", "CW", "12:05", "QQ2AAC", "005", "005", '6');
    HarnessScript s;
    s.Ext(72).Ext(72);
    AddBlankLine(s);
    s.Ext(72).Snap().Key(27);
    HarnessResult r = RunEditor(log, s);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    std::vector<std::string> lines = HarnessLines(r.File("QQ1ABC.all"));
    ASSERT_EQ(lines.size(), 9u + 4);
    EXPECT_EQ(PointsOf(r.File("QQ1ABC.all")), "6666");
    EXPECT_EQ(lines[11].substr(22, 13), "12:03  QQ2AAD");
    EXPECT_EQ(lines[12].substr(22, 13), "12:05  QQ2AAC");
    EXPECT_NE(r.err.find("grand 4 24 40\n"), std::string::npos) << r.err;
    EXPECT_EQ(ScoresOf(r.err), ScoresOf(RecoveredState(r)));
    // Up from the blanked QSO 3 went to QSO 2; the list of the four QSOs left is drawn again from
    // its last row, the points of QSO 5 not yet scored again.
    ASSERT_EQ(r.snaps.size(), 1u);
    QralogExpectArea(r.snaps[0], 5, 51, 16, {
        "",
        "CW 1.8 12:00    QQ2AAA       001  005       6",
        "CW 1.8 12:01    QQ2AAB       002  005       6",
        "CW 1.8 12:03    QQ2AAD       004  005       6",
        "CW 1.8 12:05    QQ2AAC       005  005       -",
    });
    EXPECT_EQ(r.snaps[0].cursorRow, 18);
}

TEST(FilesEditor, DeletingTheLastQsosKeepsTheSelectionOnTheLog) {
    // Six QSOs: QSO 6 blanked and left with Ctrl+Home, then Down five times can reach only the new
    // last QSO 5, which is blanked and left with Up; QSO 4 is then the last.
    HarnessScript s;
    AddBlankLine(s);
    s.Ext(119);
    for (int i = 0; i < 5; i++) s.Ext(80);
    s.Snap();
    AddBlankLine(s);
    s.Ext(72).Snap().Key(27);
    HarnessResult r = RunEditor(LogOf(6), s);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_EQ(r.snaps[0].cursorRow, 20);
    EXPECT_EQ(QralogReadable(r.snaps[0].Text(5, 20, 51)).substr(0, 22), "CW 1.8 12:04    QQ2AAE");
    EXPECT_EQ(r.snaps[1].cursorRow, 20);
    QralogExpectArea(r.snaps[1], 5, 51, 16, {
        "",
        "CW 1.8 12:00    QQ2AAA       001  005       6",
        "CW 1.8 12:01    QQ2AAB       002  005       6",
        "CW 1.8 12:02    QQ2AAC       003  005       6",
        "CW 1.8 12:03    QQ2AAD       004  005       6",
    });
    std::vector<std::string> lines = HarnessLines(r.File("QQ1ABC.all"));
    ASSERT_EQ(lines.size(), 9u + 4);
    EXPECT_EQ(lines[12].substr(22, 13), "12:03  QQ2AAD");
    EXPECT_EQ(ScoresOf(r.err), ScoresOf(RecoveredState(r)));
}

TEST(FilesEditor, DeletingEveryQsoClosesTheEditor) {
    HarnessScript s;
    AddBlankLine(s);
    s.Ext(72);
    AddBlankLine(s);
    s.Key(13).Keys("QQ");  // the editor is closed: these keys are never read
    HarnessResult r = RunEditor(LogOf(2), s);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.keysLeft, 2u);
    EXPECT_EQ(HarnessLines(r.File("QQ1ABC.all")).size(), 9u);
    EXPECT_NE(r.err.find("grand 0 0 0\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kept 0"), std::string::npos) << r.err;
}

TEST(FilesEditor, EveryDeletedQsoIsKeptInTheDeletedFile) {
    // The middle QSO of three, then the last: QQ1ABC.del holds their lines as the log held them, in
    // the order they were deleted; the log holds the one left.
    HarnessScript s;
    s.Ext(72);
    AddBlankLine(s);
    s.Ext(80);
    AddBlankLine(s);
    s.Ext(72).Key(27);
    HarnessResult r = RunEditor(LogOf(3), s);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    std::vector<std::string> logged = HarnessLines(LogOf(3));
    std::vector<std::string> kept = HarnessLines(r.File("QQ1ABC.del"));
    if (!kept.empty() && kept.back().empty()) kept.pop_back();
    ASSERT_EQ(kept.size(), 2u) << r.File("QQ1ABC.del");
    EXPECT_EQ(kept[0], logged[1]);
    EXPECT_EQ(kept[1], logged[2]);
    std::vector<std::string> lines = HarnessLines(r.File("QQ1ABC.all"));
    ASSERT_EQ(lines.size(), 9u + 1);
    EXPECT_EQ(lines[9], logged[0]);
}

TEST(FilesEditor, AQsoThatCannotBeKeptInTheDeletedFileStays) {
    HarnessScript s;
    AddBlankLine(s);
    s.Ext(72).Key(27);
    HarnessOptions o;
    o.dir = HarnessTempDir();
    ASSERT_EQ(mkdir((o.dir + "/QQ1ABC.del").c_str(), 0755), 0);
    o.files = {{"QQ1ABC.all", LogOf(2)}};
    HarnessResult r = HarnessRun(s, EditorBody, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(HarnessLines(r.File("QQ1ABC.all")).size(), 9u + 2);
}

TEST(FilesEditor, OneWordLeftDeletesTheQso) {
    HarnessScript s;
    s.Ext(71).Ext(77).Ext(77);
    for (int i = 0; i < 40; i++) s.Ext(83);  // "CW" is left
    s.Key(13);
    HarnessResult r = RunEditor(LogOf(3), s);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(HarnessLines(r.File("QQ1ABC.all")).size(), 9u + 2);
    EXPECT_NE(r.err.find("kept 2"), std::string::npos) << r.err;
}

TEST(FilesEditor, TourCellsPastTheNewCurrentTourAreCleared) {
    // Three tours; deleting the only QSO of tour 3 leaves tour 2 the current one.
    std::string log = QralogLine("1.8", "CW", "12:00", "QQ2AAA", "001", "005", '6') +
                      QralogLine("1.8", "CW", "12:20", "QQ2AAB", "002", "005", '6') +
                      QralogLine("1.8", "CW", "12:40", "QQ2AAC", "003", "005", '6');
    HarnessScript s;
    s.Snap();
    AddBlankLine(s);
    s.Key(13);
    HarnessResult r = RunEditor(log, s);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.snaps[0].Text(45, 6, 8), "  1   16");
    EXPECT_EQ(r.screen.Text(45, 4, 8), "  1   16");
    EXPECT_EQ(r.screen.Text(45, 5, 8), "  1   16");
    EXPECT_EQ(r.screen.Text(45, 6, 8), "        ");
    EXPECT_EQ(r.screen.Attr(45, 6), 0x17);
    EXPECT_NE(r.err.find("current 2 "), std::string::npos) << r.err;
}

/* --------------------------------------------------- unreadable edits */

// The keys that put the edit position at place (from Home).
std::vector<int> ToPlace(int place) {
    std::vector<int> keys = {FilesKeyHome};
    for (int i = 1; i < place; i++) keys.push_back(FilesKeyRight);
    return keys;
}

// Joins key lists.
std::vector<int> Then(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(FilesEditor, AnEditTheNextStartCouldNotReadStaysInTheEditor) {
    const int Right = FilesKeyRight, Del = FilesKeyDel;
    std::vector<int> backToSixteen(26, 8);
    // An edit of QSO 3, the column of the cursor after the Enter that did not close the editor (on
    // the field to correct) and the reason shown on the editor's first row, the keys that mend it, and
    // the QSO line written.
    const struct {
        const char* name;
        std::vector<int> edit;
        int heldColumn;
        const char* reason;
        std::vector<int> mend;
        const char* line;
    } cases[] = {
        {"the colon of the time deleted", Then(ToPlace(10), {Del}), 12, "TIME?", {Right, Right, ':'},
         "12:02  QQ2AAC       599 003"},
        {"SCORE in the place of the time", Then(ToPlace(8), {Del, Del, Del, Del, Del, 'S', 'C', 'O', 'R', 'E'}), 12,
         "TIME?", {Del, Del, Del, Del, Del, '1', '2', ':', '0', '4'}, "12:04  QQ2AAC       599 003"},
        {"the whole time deleted: held on the time, not taken for a removed call",
         Then(ToPlace(8), std::vector<int>(5, Del)), 16, "TIME?",
         {FilesKeyLeft, FilesKeyLeft, FilesKeyLeft, FilesKeyLeft, '1', '2', ':', '0', '2'},
         "12:02  QQ2AAC       599 003"},
        {"minute 75", Then(ToPlace(11), {Del, Del, '7', '5'}), 12, "TIME?", {Right, Right, Right, Del, Del, '0', '2'},
         "12:02  QQ2AAC       599 003"},
        {"hour 25", Then(ToPlace(8), {Del, Del, '2', '5'}), 12, "TIME?", {Del, Del, '1', '2'},
         "12:02  QQ2AAC       599 003"},
        {"band 1.9", Then(ToPlace(6), {Del, '9'}), 8, "BAND?", {Right, Right, Del, '8'}, "12:02  QQ2AAC       599 003"},
        {"the band deleted", Then(ToPlace(4), {Del, Del, Del}), 9, "BAND?", {FilesKeyLeft, '1', '.', '8'},
         "12:02  QQ2AAC       599 003"},
        {"the call removed character by character (the sent number would become the call)",
         Then(ToPlace(17), std::vector<int>(12, Del)), 22, "CALL?", {'Q', 'Q', '2', 'Z', 'Z', ' '},
         "12:02  QQ2ZZ        599 003"},
        {"only three words", backToSixteen, 18, "CALL?", {'Q', 'Q', '2', 'X', 'Y', ' ', '7'},
         "12:02  QQ2XY        599 7  "},
        // A space typed into the call would split it into a call and a sent number, and push the real
        // exchange out of the line: held with the cursor on the call.
        {"a space typed into the call", Then(ToPlace(20), {' '}), 21, "FIELDS?", {Right, Right, Right, Del},
         "12:02  QQ2AAC       599 003"},
        {"a word typed after the received exchange", Then(ToPlace(38), {' ', '7'}), 43, "FIELDS?", {Del},
         "12:02  QQ2AAC       599 003"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        HarnessScript s;
        AddKeys(s, c.edit);
        s.Key(13).Snap();
        AddKeys(s, c.mend);
        s.Ext(72).Snap().Key(13);  // Up leaves the mended row: it is taken, and the reason goes
        HarnessResult r = RunEditor(LogOf(3), s);
        ASSERT_EQ(r.end, EndReturned) << r.err;
        ASSERT_EQ(r.snaps.size(), 2u);
        EXPECT_EQ(r.snaps[0].cursorRow, 20);
        EXPECT_EQ(r.snaps[0].cursorCol, c.heldColumn) << r.snaps[0].Dump();
        EXPECT_EQ(QralogReadable(r.snaps[0].Text(4, 15, 24)), std::string(" LOG EDITION: ") + c.reason);
        EXPECT_EQ(r.snaps[0].Attr(18, 15), 0x3F);  // the editor's white on cyan
        EXPECT_EQ(r.snaps[1].Text(18, 15, 8), "        ");
        EXPECT_EQ(r.snaps[1].cursorRow, 19);
        std::vector<std::string> lines = HarnessLines(r.File("QQ1ABC.all"));
        ASSERT_EQ(lines.size(), 12u);
        EXPECT_EQ(lines[11].substr(13, 3), "1.8");
        EXPECT_EQ(lines[11].substr(22, 27), c.line);
        if (strstr(c.line, " 003")) {
            EXPECT_EQ(lines[11].substr(54, 3), "005");  // the exchange kept in its field
        }
        // The next start reads every QSO back.
        EXPECT_EQ(Field(RecoveredState(r), "grand"), 3);
    }
}

TEST(FilesEditor, EscAndAltXLeaveAnUnreadableLineAsItWas) {
    // The way out of a held line: the editor closes and the QSO keeps the line it had.
    const struct {
        const char* name;
        bool extended;
        int code;
    } cases[] = {{"Esc", false, 27}, {"Alt+X", true, 45}};
    for (auto& c : cases) {
        HarnessScript s;
        AddKeys(s, Then(ToPlace(10), {FilesKeyDel}));  // the time loses its colon
        c.extended ? s.Ext(c.code) : s.Key(c.code);
        HarnessResult r = RunEditor(LogOf(3), s);
        ASSERT_EQ(r.end, EndReturned) << c.name << r.err;  // a run still waiting for a key ends otherwise
        std::vector<std::string> lines = HarnessLines(r.File("QQ1ABC.all"));
        ASSERT_EQ(lines.size(), 12u) << c.name;
        EXPECT_EQ(lines[11].substr(22, 27), "12:02  QQ2AAC       599 003") << c.name;
        EXPECT_EQ(Field(RecoveredState(r), "grand"), 3) << c.name;
    }
}

/* ---------------------------------------------------------------- years */

TEST(FilesEditor, EachQsoKeepsItsYearThroughTheEditorAndTheRewrite) {
    // A contest over New Year, edited just after midnight and again a year later: every QSO line keeps
    // its own date and year, in the rewritten log, after the next start, and the summary is dated by the
    // contest's last QSO.
    std::string log = QralogLine("1.8", "CW", "23:58", "QQ2AAA", "001", "005", '6') +
                      QralogLine("1.8", "CW", "23:59", "QQ2AAB", "002", "005", '6');
    for (size_t at = log.find("DEC.23.2026"); at != std::string::npos; at = log.find("DEC.23.2026"))
        log.replace(at, 11, "DEC.31.2026");
    std::string newYear = QralogLine("1.8", "CW", "00:01", "QQ2AAC", "003", "005", '6');
    newYear.replace(0, 11, "JAN.01.2027");
    log += newYear;
    const struct {
        const char* what;
        WallTime clock;
    } cases[] = {{"just after midnight", {2027, 1, 1, 0, 5, 0}}, {"a year later", {2028, 6, 1, 12, 0, 0}}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        HarnessOptions o;
        o.start = c.clock;
        o.files = {{"QQ1ABC.all", log}};
        HarnessScript s;
        AddKeys(s, {FilesKeyHome, FilesKeyDel, FilesKeyDel, 'S', 'B', 13});  // the last QSO was in SB
        HarnessResult r = HarnessRun(s, [] {
            Station();
            RecoverQraLog();
            DrawOperatingScreen();
            EditLog();
            WriteSummaries();
        }, o);
        ASSERT_EQ(r.end, EndReturned) << r.err;
        std::vector<std::string> lines = HarnessLines(r.File("QQ1ABC.all"));
        ASSERT_EQ(lines.size(), 12u);
        EXPECT_EQ(lines[9].substr(0, 11), "DEC.31.2026");
        EXPECT_EQ(lines[10].substr(0, 11), "DEC.31.2026");
        EXPECT_EQ(lines[11].substr(0, 11), "JAN.01.2027");
        EXPECT_EQ(lines[11].substr(18, 2), "SB");  // the edit was rewritten
        EXPECT_EQ(HarnessLines(r.File("QQ1ABC.sum"))[2], "   Date    : JAN.01.2027");
        // The next start reads the same dates back and writes them again.
        HarnessOptions again;
        again.start = c.clock;
        again.dir = r.dir;
        HarnessResult n = HarnessRun(HarnessScript(), RecoverBody, again);
        ASSERT_EQ(n.end, EndReturned) << n.err;
        EXPECT_EQ(n.File("QQ1ABC.all"), r.File("QQ1ABC.all"));
    }
}

/* ------------------------------------------------------------- fuzzing */

TEST(FilesEditor, RandomKeysNeverLoseTheLogOrItsScores) {
    const int keys[] = {'0', '5', '9', 'A', 'Q', 'Z', ' ', '.', ':', '/', '?', 8, 13, 27,
                        256 + 18, 256 + 45, 256 + 71, 256 + 72, 256 + 73, 256 + 75, 256 + 77, 256 + 79,
                        256 + 80, 256 + 81, 256 + 83, 256 + 117, 256 + 119, 256 + 132};
    const int keyCount = sizeof keys / sizeof keys[0];
    std::string log = LogOf(9) + QralogLine("3.5", "SB", "12:20", "QQ2AAA", "010", "005", '3');
    for (int seed = 1; seed <= 100; seed++) {
        std::mt19937 random(seed);
        HarnessScript s;
        for (int i = 0; i < 150; i++) {
            int k = keys[random() % keyCount];
            // Closing keys are rare, so that the editor stays open for a while.
            if ((k == 13 || k == 27 || k == 256 + 18 || k == 256 + 45) && random() % 8) continue;
            AddKeys(s, {k});
        }
        // However the row in hand was left, blanking it and Enter always closes the editor.
        AddBlankLine(s);
        s.Key(13);
        HarnessResult r = RunEditor(log, s);
        ASSERT_EQ(r.end, EndReturned) << seed << r.err;
        int kept = Field(r.err, "kept");
        EXPECT_GE(kept, 1) << seed;
        EXPECT_EQ(Field(r.err, "grand"), kept) << seed;
        EXPECT_EQ(HarnessLines(r.File("QQ1ABC.all")).size(), 9u + kept) << seed;
        std::string recovered = RecoveredState(r);
        EXPECT_EQ(ScoresOf(r.err), ScoresOf(recovered)) << seed << "\n" << r.File("QQ1ABC.all") << r.err;
    }
}

}  // namespace
