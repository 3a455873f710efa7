// The memory check and the reference lists: the QSO limit and its report, "Points.lst", "Stns.lst".
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "keylog/core/state.h"
#include "keylog/core/tables.h"
#include "keylog/store/lists.h"
#include "tests/harness/harness.h"

namespace {

/* ----------------------------------------------------------- memory check */

TEST(StoreLists, TheMemoryCheckSetsTheQsoLimitAndReportsIt) {
    // The first four rows allow one QSO for each 80 bytes above 32000: (300000 - 32000) / 80 =
    // 3350, while 32079 still gives 0. The last row has room for far more and stops at 6200. The
    // report is coarser: bytes / 1000 for the size, and the limit rounded down to a hundred, so
    // 3350 reads 3300 and 1 reads 0.
    const struct {
        uint64_t memory;
        int limit;
        const char* size;
        const char* qsos;
    } cases[] = {
        {300000, 3350, "      300 kB of free memory", "     for more than 3300 QSOs!"},
        {32000, 0, "      32 kB of free memory", "     for more than 0 QSOs!"},
        {32079, 0, "      32 kB of free memory", "     for more than 0 QSOs!"},
        {32080, 1, "      32 kB of free memory", "     for more than 0 QSOs!"},
        {64ull << 20, 6200, "      67108 kB of free memory", "     for more than 6200 QSOs!"},
    };
    for (auto& c : cases) {
        HarnessOptions o;
        o.memAvailable = c.memory;
        // Snap() records the report while it is still up, before 'A' dismisses it. The limit comes
        // back through standard error because the run is a forked process, whose QsoTable the test
        // cannot see.
        HarnessResult r = HarnessRun(HarnessScript().Snap().Key('A'), [] {
            CheckMemory();
            fprintf(stderr, "%d", QsoTable.limit);
        }, o);
        ASSERT_EQ(r.end, EndReturned) << c.memory;
        EXPECT_EQ(r.err, std::to_string(c.limit)) << c.memory;
        ASSERT_EQ(r.snaps.size(), 1u);
        const HarnessScreen& s = r.snaps[0];
        EXPECT_EQ(s.Text(24, 10, strlen(c.size)), c.size) << c.memory;
        EXPECT_EQ(s.Text(24, 11, strlen(c.qsos)), c.qsos) << c.memory;
        EXPECT_EQ(s.Text(26, 12, 29), " OK ?    Any key to continue,");
        EXPECT_EQ(s.Text(26, 13, 24), "      \"Alt+X\" to EXIT...");
        EXPECT_EQ(s.Attr(24, 10), 0x1F);
        EXPECT_EQ(s.Attr(26, 12), 0x07);
        // Any key clears both windows to blue.
        EXPECT_EQ(r.screen.Text(24, 10, 33), std::string(33, ' '));
        EXPECT_EQ(r.screen.Attr(30, 13), 0x17);
    }
}

TEST(StoreLists, TooLittleMemoryOrAltXEndsTheProgram) {
    HarnessOptions o;
    // One byte below the table's smallest accepted amount: 32000 still starts, with a limit of 0.
    o.memAvailable = 31999;
    // With no keys at all, a wait for a key would end the run out of keys: the program ends by itself.
    HarnessResult r = HarnessRun(HarnessScript(), [] { CheckMemory(); }, o);
    ASSERT_EQ(r.end, EndExited);
    EXPECT_EQ(r.exitCode, 1);  // a run that could not start is no orderly end
    EXPECT_EQ(r.err, "keylog: not enough free memory to keep the log\n");
    EXPECT_GE(r.endUs, 3000000u);  // the message stood for 3000 ms
    EXPECT_EQ(r.screen.Text(24, 10, 23), std::string(23, ' '));  // the screen was reset
    EXPECT_EQ(r.screen.Attr(24, 10), 0x07);

    // Alt+X leaves with code 0, unlike the shortage above. Were it taken for just any key,
    // CheckMemory() would return and the end would be EndReturned.
    HarnessResult altX = HarnessRun(HarnessScript().Ext(45).Key('A'), [] { CheckMemory(); });
    ASSERT_EQ(altX.end, EndExited);
    EXPECT_EQ(altX.exitCode, 0);
}

/* ------------------------------------------------------------------- points */

TEST(StoreLists, PointsLinesAreNumbersSeparatedByOneCharacter) {
    // ParsePointsLine() runs in this process, not in a forked run, so it overwrites the test's own
    // table. The checks in the loop are EXPECT, not ASSERT, so that a failing row still reaches
    // the restoring memcpy.
    uint8_t saved[sizeof PointsTable];
    memcpy(saved, PointsTable, sizeof saved);
    // A slot keeps at most two digits, so "120" gives 12. In "1  2" the second space stands where
    // a number should, so slot 2 becomes 0 and the 2 lands in slot 3; "x;y" gives three zeros the
    // same way. Nothing is stored past the end of the line: "7," leaves slot 2 alone.
    const struct {
        const char* line;
        uint8_t points[10];
    } cases[] = {
        {"1,2,3,4,5,6,7,8,9,10", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"5", {0, 5, 9, 9, 9, 9, 9, 9, 9, 9}},
        {"1  2", {0, 1, 0, 2, 9, 9, 9, 9, 9, 9}},
        {"120", {0, 12, 9, 9, 9, 9, 9, 9, 9, 9}},
        {",3", {0, 0, 3, 9, 9, 9, 9, 9, 9, 9}},
        {"7,", {0, 7, 9, 9, 9, 9, 9, 9, 9, 9}},
        {"x;y", {0, 0, 0, 0, 9, 9, 9, 9, 9, 9}},
        {"", {0, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
    };
    for (auto& c : cases) {
        // The 9 marks slots the line did not reach, which must keep their old value rather than
        // turn to 0.
        memset(PointsTable, 9, sizeof PointsTable);
        PointsTable[0] = 0;
        ParsePointsLine(c.line);
        for (int k = 1; k <= 9; k++) EXPECT_EQ(PointsTable[k], c.points[k]) << c.line << " slot " << k;
    }
    memcpy(PointsTable, saved, sizeof saved);  // later runs fork from this process
}

// The points table after LoadPoints, as text.
void PrintPoints() {
    for (int k = 1; k <= 9; k++) fprintf(stderr, "%d ", PointsTable[k]);
}

TEST(StoreLists, OnlyTheRowOfTheCategoryDigitIsRead) {
    // Slots the chosen row does not fill keep the defaults 1 2 3 4 0 0 0 0 0: for category 2,
    // "2,2,2" changes slots 1-3 only. With no matching row all the defaults stay. The NUL row
    // needs its explicit length of 4, or the string would end after "3"; the NUL then separates
    // like a comma, and the bytes E9 and 01 give a 0 each.
    const struct {
        const char* name;
        char category;
        std::string file;
        const char* points;
    } cases[] = {
        {"first row", '1', "5,6,7,8,9,10,11,12,13\r\n1,1,1\r\n", "5 6 7 8 9 10 11 12 13 "},
        {"second row", '2', "5,6,7\r\n2,2,2\r\n", "2 2 2 4 0 0 0 0 0 "},
        {"category 0", '0', "5,6,7\r\n", "1 2 3 4 0 0 0 0 0 "},
        {"too few rows", '3', "5\r\n6\r\n", "1 2 3 4 0 0 0 0 0 "},
        {"LF only, no final end", '2', "5\n6,6", "6 6 3 4 0 0 0 0 0 "},
        {"over-long line", '1', "4," + std::string(200, '9') + "\r\n", "4 99 3 4 0 0 0 0 0 "},
        {"NUL and high bytes", '1', std::string("3\0\xe9\x01", 4) + "4\r\n", "3 0 0 4 0 0 0 0 0 "},
        {"empty", '1', "", "1 2 3 4 0 0 0 0 0 "},
    };
    for (auto& c : cases) {
        HarnessOptions o;
        o.files = {{"Points.lst", c.file}};
        // Static storage lets the lambda use the value without a capture; it must be set before
        // HarnessRun() so that the forked run sees this row's digit.
        static char category;
        category = c.category;
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            Station.category = category;
            LoadPoints();
            PrintPoints();
        }, o);
        ASSERT_EQ(r.end, EndReturned) << c.name;
        EXPECT_EQ(r.err, c.points) << c.name;
    }
}

TEST(StoreLists, AMissingPointsFileIsReported) {
    std::string dir = HarnessTempDir();
    ASSERT_EQ(mkdir((dir + "/Points.lst").c_str(), 0755), 0);  // a directory is no file
    // Both rounds must end with the same default points; only the notice differs. The second round
    // finds a directory under the file's name, so the failure has a system reason to show.
    for (bool directory : {false, true}) {
        HarnessOptions o;
        if (directory) o.dir = dir;
        HarnessResult r = HarnessRun(HarnessScript().Snap().Key(' '), [] {
            LoadPoints();
            PrintPoints();
        }, o);
        ASSERT_EQ(r.end, EndReturned) << directory;
        EXPECT_EQ(r.err, "1 2 3 4 0 0 0 0 0 ");
        ASSERT_EQ(r.snaps.size(), 1u);
        const HarnessScreen& s = r.snaps[0];
        // A folder is there: the notice gives the reason instead of "not found".
        if (directory) {
            EXPECT_EQ(s.Text(40, 15, 35), "  FILE \"Points.lst\" CANNOT BE READ ");
            EXPECT_EQ(s.Text(40, 16, 20), "  (Is a directory)  ");
        } else {
            EXPECT_EQ(s.Text(40, 15, 32), "  FILE \"Points.lst\" IS NOT FOUND");
            EXPECT_EQ(s.Text(40, 16, 32), "  (needed to detect QSOs points)");
        }
        EXPECT_EQ(s.Text(40, 17, 30), "  OK ?    Any key to continue,");
        EXPECT_EQ(s.Text(40, 18, 28), "          \"Alt+X\" to EXIT...");
        EXPECT_EQ(s.Attr(40, 15), 0x1F);
        EXPECT_EQ(r.screen.Text(40, 15, 38), std::string(38, ' '));
    }
    HarnessResult altX = HarnessRun(HarnessScript().Ext(45), [] { LoadPoints(); });
    ASSERT_EQ(altX.end, EndExited);
    EXPECT_EQ(altX.exitCode, 0);
}

/* ----------------------------------------------------------------- stations */

// Station tests load lists in this process; the list is emptied afterwards, since later runs fork from it.
class StoreStations : public ::testing::Test {
  protected:
    void TearDown() override { memset(&StationList, 0, sizeof StationList); }
};

// Loads a "Stns.lst" of these bytes in a fresh directory of this process.
void LoadStationsFrom(const std::string& bytes) {
    // LoadStations() looks in the current directory, so the process moves to the fresh one and
    // must come back, or later relative paths would resolve there.
    char home[1024];
    ASSERT_NE(getcwd(home, sizeof home), nullptr);
    std::string dir = HarnessTempDir();
    HarnessWriteFile(dir + "/Stns.lst", bytes);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    LoadStations();
    ASSERT_EQ(chdir(home), 0);
}

// The station list as "code=call" texts, in order.
std::string StationsText() {
    std::string out;
    for (int i = 1; i <= StationList.count; i++)
        out += std::string(StationList.code[i]) + "=" + StationList.call[i] + " ";
    return out;
}

TEST_F(StoreStations, StationsGetShortCodesAndAreSortedByThem) {
    // The code is up to three letters after the last digit; empty codes sort first, and the two
    // BBB keep their file order. The call ends at the first space, tab or control byte, so a
    // leading space leaves it empty though the code is still found. Only ten characters count:
    // QQ1234567X gives code X, but as no end of the call falls within those ten, the call stays
    // empty.
    const struct {
        const char* name;
        std::string file;
        const char* stations;
    } cases[] = {
        {"codes in reverse order", "QQ1CCC\r\nQQ1BBB\r\nQQ2BBB\r\nQQ1AAA\r\n",
         "AAA=QQ1AAA BBB=QQ1BBB BBB=QQ2BBB CCC=QQ1CCC "},
        {"text after the call", "QQ1ABC some words\r\n", "ABC=QQ1ABC "},
        {"a leading space", " QQ3AAA\r\n", "AAA= "},
        {"an empty line", "QQ1BBB\r\n\r\nQQ1AAA\r\n", "= AAA=QQ1AAA BBB=QQ1BBB "},
        {"a slash ends the code", "QQ4AB/P\r\n", "AB=QQ4AB/P "},
        {"a call ending in a digit", "QQ5\r\n", "=QQ5 "},
        {"the last digit counts", "Q1A2B\r\n", "B=Q1A2B "},
        {"three letters at most", "QQ6ABCD\r\n", "ABC=QQ6ABCD "},
        {"ten characters and no space", "QQ12345678ZZZ\r\n", "= "},
        {"a call cut to eight", "QQ1234567X\r\n", "X= "},
        {"LF only, no final end", "QQ1BBB\nQQ1AAA", "AAA=QQ1AAA BBB=QQ1BBB "},
        {"over-long line", std::string(10000, 'Q') + "\r\nQQ1AAA\r\n", "= AAA=QQ1AAA "},
        {"NUL, control and high bytes", std::string("QQ1\0ABC\r\nQQ\xe9\x01\r\n", 15), "=QQ1 =QQ\xe9 "},
        {"a tab ends the call", "QQ1TAB\tOP\r\n", "TAB=QQ1TAB "},
        {"empty file", "", ""},
    };
    for (auto& c : cases) {
        LoadStationsFrom(c.file);
        EXPECT_EQ(StationsText(), c.stations) << c.name;
    }
}

TEST_F(StoreStations, AtMost255StationsAreRead) {
    std::string file;
    // These calls all end in a digit, so their codes are all empty and the sort leaves the file
    // order: QQ0 is entry 1, QQ254 is entry 255, and the last 45 lines are left out.
    for (int i = 0; i < 300; i++) {
        char line[16];
        snprintf(line, sizeof line, "QQ%d\r\n", i);
        file += line;
    }
    LoadStationsFrom(file);
    ASSERT_EQ(StationList.count, 255);
    EXPECT_STREQ(StationList.call[1], "QQ0");
    EXPECT_STREQ(StationList.call[255], "QQ254");
}

TEST_F(StoreStations, NoStationsFileLeavesTheListEmpty) {
    char home[1024];
    ASSERT_NE(getcwd(home, sizeof home), nullptr);
    std::string dir = HarnessTempDir();
    // A station is loaded first so that the 0 below proves the old list was dropped, not that it
    // was empty all along.
    LoadStationsFrom("QQ1AAA\r\n");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    LoadStations();
    EXPECT_EQ(StationList.count, 0);
    ASSERT_EQ(mkdir("Stns.lst", 0755), 0);
    LoadStations();
    EXPECT_EQ(StationList.count, 0);
    ASSERT_EQ(chdir(home), 0);
}

}  // namespace
