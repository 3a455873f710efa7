// Quitting: the question and its answers, the farewell, the settings file read back at the next start,
// one closing block over two runs, files that cannot be written, and a stop at any point of the quit.
#include <gtest/gtest.h>
#include <unistd.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "keylog/core/clock.h"
#include "keylog/core/entry.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/state.h"
#include "keylog/core/tables.h"
#include "keylog/keyer/keyer.h"
#include "keylog/reports/quit.h"
#include "keylog/store/station.h"
#include "platform/files.h"
#include "tests/keylog/support.h"

namespace {

enum { Tab = 9, Enter = 13, Esc = 27, AltQ = 16, AltX = 45, Up = 72, Right = 77 };

// Counts the times a text stands in another.
int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// The station state that the settings file carries, as one line.
void PrintSettingsState() {
    fprintf(stderr, "own '%s' band %d mode %d category %c sent '%s' speed %d port %d", Station.ownCall, Station.band,
            Station.modeCode, Station.category, Texts.sentText, Station.speedIndex, Station.portChoice);
}

// The start of the program from the settings file to the operating screen, then the main loop.
[[noreturn]] void StartAndOperate() {
    BuildKeyTable();
    StationSetup();
    ReadDate();
    DrawOperatingScreen();
    Keyer.soundOn = false;
    Keyer.dravStyle = false;
    KeylogRunPasses();
}

// The options of a run in dir starting at 12:00 on December 23.
HarnessOptions In(const std::string& dir) {
    HarnessOptions o;
    o.start = {2026, 12, 23, 12, 0, 0};
    o.dir = dir;
    return o;
}

/* ------------------------------------------------------------ the dialog */

TEST(QuitDialog, AnyAnswerButYLeavesTheScreenAsItWas) {
    const struct {
        const char* name;
        int mode;
        std::vector<int> answer;  // an extended key as 0 and its scan code
    } cases[] = {
        {"N in SB", 2, {'N'}},          {"Esc in SB", 2, {Esc}},       {"arrow in SB", 2, {0, Up}},
        {"n in CW", 1, {'n'}},          {"Enter in CW", 1, {Enter}},   {"arrow in CW", 1, {0, Right}},
    };
    for (auto& c : cases) {
        HarnessScript s;
        s.Idle(100).Keys("QQ2").Snap().Ext(AltQ).Snap();
        for (int k : c.answer) s.Key(k);
        s.Snap().Keys("XY");
        int mode = c.mode;
        HarnessResult r = HarnessRun(s, [mode] {
            KeylogOperatingScreen(mode, 1);
            KeylogRunPasses();
        });
        ASSERT_EQ(r.end, EndOutOfKeys) << c.name << r.err;
        ASSERT_EQ(r.snaps.size(), 3u) << c.name;
        const HarnessScreen &before = r.snaps[0], &asked = r.snaps[1], &after = r.snaps[2];
        EXPECT_EQ(asked.Text(10, 22, 39), "   Do You really want to quit?  (Y/N)  ") << c.name;
        EXPECT_EQ(asked.Attr(10, 22), 0x4F) << c.name;
        EXPECT_EQ(asked.Attr(48, 22), 0x4F) << c.name;
        // The frame line and everything else are back, and the cursor is in the call field again.
        EXPECT_EQ(after.Dump(), before.Dump()) << c.name;
        for (int row = 1; row <= 25; row++)
            for (int col = 1; col <= 80; col++)
                ASSERT_EQ(after.Attr(col, row), before.Attr(col, row)) << c.name << " at " << col << "," << row;
        EXPECT_EQ(after.cursorCol, before.cursorCol) << c.name;
        EXPECT_EQ(after.cursorRow, before.cursorRow) << c.name;
        EXPECT_EQ((uint8_t)after.Text(57, 22, 1)[0], 217) << c.name;
        // The keys after the answer go on into the call field; nothing was written.
        EXPECT_EQ(r.screen.Text(21, 21, 6), "QQ2XY ") << c.name;
        EXPECT_FALSE(r.Exists("Vel_Brod.ini")) << c.name;
        EXPECT_FALSE(r.Exists("QQ1ABC.sum")) << c.name;
    }
}

TEST(QuitDialog, YInEitherCaseQuitsAndAsksForBandFiles) {
    for (int yes : {'Y', 'y'}) {
        HarnessScript s;
        s.Idle(100).Keys("QQ2AAA").Key(Tab).Keys("25").Key(Enter).Idle(100).Ext(AltX).Key(yes).Snap().Key('n');
        HarnessResult r = HarnessRun(s, [] {
            KeylogOperatingScreen(2, 1);
            KeylogRunPasses();
        }, In(""));
        ASSERT_EQ(r.end, EndExited) << r.err;
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        ASSERT_EQ(r.snaps.size(), 1u);
        EXPECT_EQ(r.snaps[0].Text(9, 22, 40), " Do You need separate band files? (Y/N) ");
        EXPECT_EQ(r.snaps[0].Attr(9, 22), 0x4E);
        EXPECT_TRUE(r.Exists("QQ1ABC.sum"));
        EXPECT_TRUE(r.Exists("QQ1ABC.rus"));
        EXPECT_FALSE(r.Exists("QQ1ABC.1_8"));  // not asked for
        // The screen is reset at the end, and no keying port was touched in SB.
        EXPECT_EQ(r.screen.Dump(), std::string(25, '\n'));
        EXPECT_EQ(r.screen.Attr(40, 12), 0x07);
        EXPECT_TRUE(r.port.empty());
    }
}

TEST(QuitDialog, APortChosenButNeverOpenedIsNotTouched) {
    // SB and WRITELOG open no port: a COM or LPT choice from the settings file is kept, not written to.
    for (int mode : {2, 3, 4}) {
        for (int choice : {3, 6}) {
            HarnessScript s;
            s.Idle(100).Ext(AltX).Key('Y').Key('N');
            HarnessOptions o = In("");
            o.files = {{"QQ1ABC.all", "Contest: REPUBLIC OF BASHKORTOSTAN OPEN CHAMPIONSHIP\r\n"}};
            HarnessResult r = HarnessRun(s, [mode, choice] {
                Station.portChoice = choice;
                KeylogOperatingScreen(mode, 1);
                KeylogRunPasses();
            }, o);
            ASSERT_EQ(r.end, EndExited) << r.err;
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_TRUE(r.port.empty()) << "mode " << mode << " port " << choice;
            EXPECT_EQ(HarnessLines(r.File("Vel_Brod.ini"))[4], std::to_string(choice));
        }
    }
}

TEST(QuitDialog, TheFarewellPicture) {
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        OpenWindow(1, 1, 80, 25, 0, 7);
        DrawFarewell();
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    const HarnessScreen& sc = r.screen;
    int row = 0, column = 0;
    for (int y = 1; y <= 25 && !row; y++) {
        size_t at = sc.Row(y).find("GOOD LUCK IN THE CONTEST !");
        if (at != std::string::npos) row = y, column = (int)at + 1;
    }
    ASSERT_GT(row, 0) << sc.Dump();
    EXPECT_LE(row, 19);
    EXPECT_LE(column, 40);
    EXPECT_EQ(sc.Attr(column, row), 0x03);
    EXPECT_EQ(sc.Text(column + 22, row + 1, 12), "73 de keylog");
    // At most a hundred dots, in colours 0-14 on black, all in columns 1-79 and rows 1-24.
    int dots = 0;
    for (int y = 1; y <= 25; y++)
        for (int x = 1; x <= 80; x++)
            if (sc.Text(x, y, 1) == "." && !(y == row && x >= column && x < column + 26)) {
                dots++;
                EXPECT_LE(sc.Attr(x, y), 14) << x << "," << y;
                EXPECT_LE(x, 79);
                EXPECT_LE(y, 24);
            }
    EXPECT_GT(dots, 50);
    EXPECT_LE(dots, 100);
    // The good-luck line is typed out, 10 ms a character.
    EXPECT_GE(r.endUs, 26u * 10000u);
}

/* ------------------------------------------------------ the settings file */

TEST(QuitSettings, TheNextStartReadsBackTheValuesOfTheLastQuit) {
    std::string dir = HarnessTempDir();
    // First run: band 3.5, category 3, speed 9, a port choice of 12 from an old file (kept as read); one QSO.
    HarnessScript s;
    s.Idle(100).Keys("QQ2AAA").Key(Tab).Keys("25").Key(Enter).Idle(100).Ext(AltQ).Key('Y').Key('N');
    HarnessResult r = HarnessRun(s, [] {
        Station.category = '3';
        Station.speedIndex = 9;
        Station.portChoice = 12;
        KeylogOperatingScreen(2, 41);
        Station.band = 2;
        KeylogRunPasses();
    }, In(dir));
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.File("Vel_Brod.ini"), "QQ1ABC\r\n223\r\n3042\r\n9\r\n12\r\n");
    EXPECT_TRUE(FileIsReadOnly((dir + "/Vel_Brod.ini").c_str()));

    // The next start reads it back.
    HarnessResult next = HarnessRun(HarnessScript(), [] {
        LoadSettings();
        PrintSettingsState();
    }, In(dir));
    ASSERT_EQ(next.end, EndReturned) << next.err;
    EXPECT_EQ(next.err, "own 'QQ1ABC' band 2 mode 2 category 3 sent '3042' speed 9 port 12");

    // A quit over the read-only file replaces it and leaves it read-only; a port choice of 0 is saved as read.
    // In writelog the time editor is open before each entry; Alt+X there asks too.
    HarnessResult again = HarnessRun(HarnessScript().Ext(AltX).Key('Y').Key('N'), [] {
        Station.portChoice = 0;
        Station.speedIndex = 22;
        KeylogOperatingScreen(4, 7);
        Station.band = 6;
        KeylogRunPasses();
    }, In(dir));
    ASSERT_EQ(again.end, EndExited) << again.err;
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.File("Vel_Brod.ini"), "QQ1ABC\r\n641\r\n1007\r\n22\r\n0\r\n");
    EXPECT_TRUE(FileIsReadOnly((dir + "/Vel_Brod.ini").c_str()));
}

TEST(QuitSettings, StartQuitStartQuitKeepsOneClosingBlock) {
    std::string dir = HarnessTempDir();
    // First start without any file: contest name, operation, mode, PTT port, own call, "log is not found",
    // category, sent number; two QSOs; quit.
    HarnessScript first;
    first.Key(Enter).Key(Enter).Key(Enter).Key(Enter).Keys("qq1abc").Key(Enter).Key(Enter).Key(Enter).Key(Enter);
    first.Idle(100).Keys("QQ2AAA").Key(Tab).Keys("25").Key(Enter).Keys("QQ2BBB").Key(Tab).Keys("3").Key(Enter);
    first.Idle(100).Ext(AltQ).Key('Y').Key('N');
    HarnessResult r1 = HarnessRun(first, StartAndOperate, In(dir));
    ASSERT_EQ(r1.end, EndExited) << r1.err;
    EXPECT_EQ(r1.exitCode, 0);
    EXPECT_EQ(r1.File("Vel_Brod.ini"), "QQ1ABC\r\n121\r\n1003\r\n13\r\n1\r\n");

    // Second start: everything proposed from the settings file and the old log; one more QSO; quit.
    HarnessScript second;
    second.Key(Enter).Key(Enter).Key(Enter).Key(Enter).Snap().Key(Enter).Key(Enter).Snap().Key(Enter);
    second.Idle(100).Keys("QQ2CCC").Key(Tab).Keys("4").Key(Enter).Idle(100).Ext(AltQ).Key('Y').Key('N');
    HarnessResult r2 = HarnessRun(second, StartAndOperate, In(dir));
    ASSERT_EQ(r2.end, EndExited) << r2.err;
    EXPECT_EQ(r2.exitCode, 0);
    ASSERT_EQ(r2.snaps.size(), 2u);
    EXPECT_EQ(r2.snaps[0].Text(34, 8, 7), "QQ1ABC ");  // the own call proposed
    EXPECT_EQ(r2.snaps[1].Text(45, 14, 5), " 1003");  // the sent number after the last QSO

    std::string log = r2.File("QQ1ABC.all"), backup = r2.File("QQ1ABC.bak");
    EXPECT_EQ(CountOf(log, "TOTAL SCORE:"), 1) << log;
    EXPECT_NE(log.find("\r\nTOTAL SCORE:                                                  4\r\n"), std::string::npos)
        << log;
    EXPECT_EQ(CountOf(log, "  SB  12:00  QQ2"), 3) << log;
    EXPECT_EQ(CountOf(backup, "TOTAL SCORE:"), 1) << backup;
    EXPECT_NE(backup.find("\r\nTOTAL SCORE:                                                  3\r\n"),
              std::string::npos)
        << backup;
    EXPECT_EQ(r2.File("Vel_Brod.ini"), "QQ1ABC\r\n121\r\n1004\r\n13\r\n1\r\n");
    EXPECT_TRUE(FileIsReadOnly((dir + "/Vel_Brod.ini").c_str()));
    EXPECT_NE(r2.File("QQ1ABC.sum").find("\r\n   TOTAL     3        4\r\n"), std::string::npos);
}

/* ------------------------------------------------- files not written */

// A quit of a two-band log (1.8 and 14 MHz) with band files, in dir.
HarnessResult QuitTwoBands(const std::string& dir) {
    HarnessScript s;
    s.Idle(100).Keys("QQ2AAA").Key(Tab).Keys("25").Key(Enter);
    s.Ext(48).Ext(48).Ext(48).Keys("QQ2BBB").Key(Tab).Keys("4").Key(Enter).Idle(100);
    s.Ext(AltQ).Key('Y').Key('Y');
    return HarnessRun(s, [] {
        KeylogOperatingScreen(2, 1);
        KeylogRunPasses();
    }, In(dir));
}

TEST(QuitFailure, AFileThatCannotBeWrittenIsReportedAfterTheScreenAndTheRestIsComplete) {
    // The complete files of a clean quit, to compare with.
    std::string cleanDir = HarnessTempDir();
    HarnessResult clean = QuitTwoBands(cleanDir);
    ASSERT_EQ(clean.end, EndExited) << clean.err;
    ASSERT_EQ(clean.exitCode, 0);
    const std::vector<std::string> files = {"Vel_Brod.ini", "QQ1ABC.all", "QQ1ABC.sum", "QQ1ABC.rus", "QQ1ABC.1_8",
                                            "QQ1ABC.14"};
    for (auto& f : files) ASSERT_FALSE(clean.File(f).empty()) << f;

    // A directory in the place of one file makes its rename into place fail; the quit goes on.
    for (const char* blocked : {"QQ1ABC.sum", "Vel_Brod.ini", "QQ1ABC.rus", "QQ1ABC.14"}) {
        std::string dir = HarnessTempDir();
        ASSERT_EQ(mkdir((dir + "/" + blocked).c_str(), 0755), 0);
        HarnessResult r = QuitTwoBands(dir);
        ASSERT_EQ(r.end, EndExited) << blocked << r.err;
        EXPECT_NE(r.exitCode, 0) << blocked;
        EXPECT_EQ(r.err, std::string("not written: ") + blocked + " (Is a directory)\n") << blocked;
        for (auto& f : files) {
            if (f == blocked) continue;
            EXPECT_EQ(r.File(f), clean.File(f)) << blocked << ": " << f;
        }
    }
}

TEST(QuitFailure, AFullDiskKeepsEveryOldFileAndNamesAllInOneLine) {
    std::string dir = HarnessTempDir();
    const std::string oldSettings = "QQ1ABC\r\n111\r\n1001\r\n13\r\n1\r\n", oldSum = "old summary\r\n";
    HarnessWriteFile(dir + "/Vel_Brod.ini", oldSettings);
    HarnessWriteFile(dir + "/QQ1ABC.sum", oldSum);
    HarnessWriteFile(dir + "/QQ1ABC.all", "header\r\n");
    HarnessResult r = HarnessRun(HarnessScript().Idle(100).Ext(AltQ).Key('Y').Key('Y'), [] {
        KeylogOperatingScreen(2, 1);
        // One QSO on 1.8 kept in the log, then the disk fills up.
        QsoTableAdd("DEC.23   1.8 12:00 QQ2AAA       1001  2005  2", 2);
        Score.band[1] = {1, 2};
        Score.grand = {1, 2};
        FileFaults = {0, 28 /* ENOSPC */, -1};
        KeylogRunPasses();
    }, In(dir));
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.err,
              "not written: Vel_Brod.ini, QQ1ABC.all, QQ1ABC.sum, QQ1ABC.rus, QQ1ABC.1_8, QQ1ABC.cbr, QQ1ABC.adi (No space "
              "left on device)\n");
    EXPECT_EQ(r.File("Vel_Brod.ini"), oldSettings);
    EXPECT_EQ(r.File("QQ1ABC.sum"), oldSum);
    EXPECT_EQ(r.File("QQ1ABC.all"), "header\r\n");
    EXPECT_FALSE(r.Exists("QQ1ABC.rus"));
    EXPECT_FALSE(r.Exists("QQ1ABC.1_8"));
    EXPECT_FALSE(r.Exists("QQ1ABC.cbr"));
    EXPECT_FALSE(r.Exists("QQ1ABC.adi"));
}

TEST(QuitFailure, AMissingLogGetsNoClosingBlockOfItsOwn) {
    HarnessResult r = HarnessRun(HarnessScript().Idle(100).Ext(AltQ).Key('Y').Key('N'), [] {
        KeylogOperatingScreen(2, 1);
        unlink("QQ1ABC.all");  // the log vanished during the run
        KeylogRunPasses();
    }, In(""));
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_NE(r.exitCode, 0);
    // Without the log there is nothing to export either.
    EXPECT_EQ(r.err, "not written: QQ1ABC.all, QQ1ABC.cbr, QQ1ABC.adi (No such file or directory)\n");
    EXPECT_FALSE(r.Exists("QQ1ABC.all"));
    EXPECT_TRUE(r.Exists("QQ1ABC.sum"));
}

TEST(QuitFailure, AStopAtAnyPointLeavesEveryFileOldOrComplete) {
    // Old versions of every file, and the new ones of a quit that runs through.
    const std::vector<std::pair<std::string, std::string>> old = {
        {"Vel_Brod.ini", "QQ1ABC\r\n111\r\n1001\r\n13\r\n1\r\n"}, {"QQ1ABC.all", "header\r\n"},
        {"QQ1ABC.sum", "old sum\r\n"}, {"QQ1ABC.rus", "old rus\r\n"}, {"QQ1ABC.1_8", "old 1.8\r\n"}};
    auto quitAfter = [&old](int ops) {
        HarnessOptions o = In("");
        o.files = old;
        HarnessScript s = HarnessScript().Idle(100).Ext(AltQ).Key('Y').Key('Y');
        return HarnessRun(s, [ops] {
            KeylogOperatingScreen(2, 1);
            QsoTableAdd("DEC.23   1.8 12:00 QQ2AAA       1001  2005  2", 2);
            Score.band[1] = {1, 2};
            Score.grand = {1, 2};
            FileFaults.opsBeforeKill = ops;
            KeylogRunPasses();
        }, o);
    };
    HarnessResult done = quitAfter(-1);
    ASSERT_EQ(done.end, EndExited) << done.err;
    ASSERT_EQ(done.exitCode, 0);
    int stops = 0;
    for (int ops = 0; ops < 200; ops++) {
        HarnessResult r = quitAfter(ops);
        if (r.end == EndExited) break;
        ASSERT_EQ(r.end, EndCrashed) << ops;
        stops++;
        for (auto& f : old) {
            std::string now = r.File(f.first);
            EXPECT_TRUE(now == f.second || now == done.File(f.first)) << "stop " << ops << ": " << f.first << "\n" << now;
        }
    }
    EXPECT_GT(stops, 8);  // every file's write, sync and rename was a place to stop
}

}  // namespace
