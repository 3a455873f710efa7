// The start-up of qralog: title, memory check, station list, settings, own call and sent number.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "qralog/core/state.h"
#include "qralog/files/recovery.h"
#include "qralog/files/settings.h"
#include "qralog/files/startup.h"
#include "tests/qralog/support.h"

using namespace qra;

namespace {

// The station list as text: one "call=key" per station in list order.
std::string StationsText() {
    // Stations are read from index 1 up to and including count, so slot 0 is never printed. Each
    // entry ends in a space, the last one too, which is why the expected strings below end in one.
    std::string out;
    for (int i = 1; i <= QraStationList.count; i++)
        out += std::string(QraStationList.call[i]) + "=" + QraStationList.key[i] + " ";
    return out;
}

// The settings as text: own call, band and sent number text.
std::string SettingsText() {
    // The sent number is printed as text, so the padding zeros of "007" stay visible to the
    // comparisons; the converted number lives in sentNumber.
    return std::string(QraStation.ownCall) + "|" + std::to_string(QraStation.band) + "|" + QraStation.sentText;
}

/* ------------------------------------------------------------- whole start */

TEST(FilesStartUp, TheScreensComeInOrderAndLeaveTheStationReady) {
    HarnessOptions o;
    // The list puts XYZ before ABC on purpose, so that the sorted order in the final check can't
    // come from the file order.
    o.files = {{"ZOR.ini", "QQ1ABC\r\n2\r\n041\r\n"}, {"Stns.lst", "QQ0XYZ Some club\r\nQQ0ABC\r\n"}};
    // Title and memory check, a key; the own call, Enter; no old log, a key; the sent number, Enter.
    HarnessScript s;
    // Each Snap comes just before the key that leaves a screen, so it records the finished screen
    // while the program waits. Adding a prompt to the start-up shifts both the snaps and the keys.
    s.Snap().Key(' ').Snap().Key(13).Snap().Key(13).Snap().Key(13);
    HarnessResult r = HarnessRun(s, [] {
        ScreenInit();
        StartUp();
        // The state goes to stderr because the checks read it back from r.err after the run.
        fprintf(stderr, "%s|%u|%d|%s|%s|%s\n", SettingsText().c_str(), QraStation.sentNumber, QraLogTable.limit,
                QraTexts.dateText, QraTexts.yearText, StationsText().c_str());
    }, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    // An ASSERT rather than an EXPECT, because the checks below index snaps 0 to 3 and would read
    // past the end if a screen were missing.
    ASSERT_EQ(r.snaps.size(), 4u);
    const HarnessScreen& title = r.snaps[0];
    EXPECT_EQ(title.Text(3, 2, 18), "ZOR NEMIGA CONTEST");
    EXPECT_EQ(title.Attr(3, 2), 0x0E);  // yellow on black
    // The run sets no memory size of its own. The figure equals that of the 64 MiB case further
    // down: 67108864 bytes divided by 1000 and rounded down.
    EXPECT_EQ(title.Text(24, 10, 33), "      67108 kB of free memory    ");
    EXPECT_EQ(title.Text(24, 11, 33), "     for more than 5000 QSOs!    ");
    EXPECT_EQ(title.Attr(24, 10), 0x0F);
    EXPECT_EQ(QralogReadable(title.Text(26, 12, 31)), " OK ?    Any key to continue,");
    EXPECT_EQ(QralogReadable(title.Text(26, 13, 31)), "      \"Alt+X\" to EXIT...");
    EXPECT_EQ(title.Attr(26, 12), 0x07);
    const HarnessScreen& ownCall = r.snaps[1];
    EXPECT_EQ(ownCall.Text(24, 11, 33), std::string(33, ' '));  // the memory texts are cleared
    EXPECT_EQ(ownCall.Text(24, 12, 5), std::string(5, ' '));
    EXPECT_NE(ownCall.Row(7).find("OWN CALL:"), std::string::npos) << ownCall.Dump();
    EXPECT_EQ(ownCall.Text(34, 8, 9), "QQ1ABC   ");
    EXPECT_EQ(ownCall.Attr(34, 8), 0x34);  // red on cyan
    EXPECT_EQ(r.snaps[2].Text(38, 14, 28), "QQ1ABC log is not found. OK?");
    const HarnessScreen& sent = r.snaps[3];
    EXPECT_NE(sent.Row(13).find("SENT  NR:"), std::string::npos) << sent.Dump();
    EXPECT_EQ(sent.Text(45, 14, 8), " 041    ");
    // The field starts with a blank at column 45, so 041 fills columns 46 to 48 and the cursor
    // waits at 49.
    EXPECT_EQ(sent.cursorCol, 49);  // after the last digit
    // The text 041 has become the number 41, and QQ0ABC stands before QQ0XYZ because ABC sorts
    // before XYZ.
    EXPECT_NE(r.err.find("QQ1ABC|2|041|41|5000|DEC.23|2026|QQ0ABC=ABC QQ0XYZ=XYZ \n"), std::string::npos) << r.err;
    EXPECT_TRUE(r.Exists("QQ1ABC.all"));
}

/* --------------------------------------------------------------- memory */

TEST(FilesStartUp, TheMemoryCheckSetsTheCapacity) {
    // The cases follow from 32000 bytes held back and 80 bytes per QSO. With 32000 + 80 * 1234 +
    // 79 = 130799 bytes the screen shows 130 kB, the last 79 bytes make no further QSO, and the
    // limit is 1234 while the text rounds down to 1200. Room for 5001 is capped at 5000. Exactly
    // 32000 bytes gives a limit of 0 and still goes on.
    const struct {
        uint64_t bytes;
        const char* kb;
        const char* qsos;
        int limit;
    } cases[] = {
        {64ull << 20, "      67108 kB of free memory", "     for more than 5000 QSOs!", 5000},
        {32000 + 80 * 1234 + 79, "      130 kB of free memory", "     for more than 1200 QSOs!", 1234},
        {32000 + 80 * 5001, "      432 kB of free memory", "     for more than 5000 QSOs!", 5000},
        {32000, "      32 kB of free memory", "     for more than 0 QSOs!", 0},
    };
    for (auto& c : cases) {
        HarnessOptions o;
        o.memAvailable = c.bytes;
        HarnessResult r = HarnessRun(HarnessScript().Snap().Key('x'), [] {
            ScreenInit();
            CheckMemory();
            fprintf(stderr, "limit %d\n", QraLogTable.limit);
        }, o);
        ASSERT_EQ(r.end, EndReturned) << c.bytes << r.err;
        ASSERT_EQ(r.snaps.size(), 1u);
        // The read covers 33 columns, but the expected texts carry no trailing spaces, so only the
        // wording and its indent are compared here; the whole-start test compares the full width.
        EXPECT_EQ(QralogReadable(r.snaps[0].Text(24, 10, 33)), c.kb) << c.bytes;
        EXPECT_EQ(QralogReadable(r.snaps[0].Text(24, 11, 33)), c.qsos) << c.bytes;
        EXPECT_EQ(r.err, "limit " + std::to_string(c.limit) + "\n") << c.bytes;
    }
}

TEST(FilesStartUp, TooLittleMemoryEndsTheRunWithAReason) {
    HarnessOptions o;
    // One byte below the 32000 of the smallest case that still starts, which pins the boundary
    // from both sides.
    o.memAvailable = 31999;
    HarnessResult r = HarnessRun(HarnessScript().Key('x'), [] {
        ScreenInit();
        CheckMemory();
        fprintf(stderr, "went on\n");
    }, o);
    ASSERT_EQ(r.end, EndExited);
    EXPECT_EQ(r.exitCode, 1);
    // The message has to stay up for at least three seconds before the exit. The scripted key must
    // remain unread, so a key press neither shortens the wait nor continues the start.
    EXPECT_GE(r.endUs, 3000000u);
    EXPECT_EQ(r.keysLeft, 1u);
    EXPECT_EQ(r.err, "qralog: not enough free memory to keep the log\n");
}

TEST(FilesStartUp, AltXAtTheMemoryCheckEndsAndOtherExtendedKeysGoOnWhole) {
    // An extended key arrives as a zero followed by its scan code; 45 is Alt+X.
    HarnessResult quit = HarnessRun(HarnessScript().Ext(45).Key('Z'), [] {
        ScreenInit();
        CheckMemory();
    });
    ASSERT_EQ(quit.end, EndExited);
    EXPECT_EQ(quit.exitCode, 0);
    // F1 goes on, and its scan code does not reach the next screen.
    HarnessResult goOn = HarnessRun(HarnessScript().Ext(59).Key('Z'), [] {
        ScreenInit();
        CheckMemory();
        // 90 is 'Z'. If CheckMemory took only the first half of the F1 key, this read would return
        // its scan code 59 instead.
        fprintf(stderr, "next %d\n", KeyRead());
    });
    ASSERT_EQ(goOn.end, EndReturned) << goOn.err;
    EXPECT_EQ(goOn.err, "next 90\n");
}

/* ------------------------------------------------------------- settings */

TEST(FilesStartUp, SettingsFallBackLineByLine) {
    // The literal is split after \x00 because a hex escape takes in every hex digit that follows
    // and would swallow the 2. The NUL is expected to read as a space, so the third line becomes
    // "1 2" and its digits give 012.
    const char nulAndHigh[] = "QQ1\0ABC\r\n\xff\r\n1\x00""2\r\n";
    // Each line falls back on its own: a bad call leaves the band and number intact. The band is
    // taken from the first character, so "21" gives 2, and anything but 2 gives 1. The number is
    // built from the first three digits found, padded with zeros on the left: "7" becomes 007,
    // "12345" becomes 123, and no digits give 001.
    const struct {
        const char* name;
        std::string bytes;
        bool present;
        const char* settings;
    } cases[] = {
        {"no file", "", false, "|1|001"},
        {"complete", "QQ1ABC\r\n2\r\n042\r\n", true, "QQ1ABC|2|042"},
        {"band 3 stays 1", "QQ1ABC\r\n3\r\n12\r\n", true, "QQ1ABC|1|012"},
        {"the digits of No. 12", "QQ1ABC\r\n1\r\nNo. 12\r\n", true, "QQ1ABC|1|012"},
        {"one digit", "QQ1ABC\r\n21\r\n7\r\n", true, "QQ1ABC|2|007"},
        {"more than three digits", "QQ1ABC\r\n2\r\n12345\r\n", true, "QQ1ABC|2|123"},
        {"no digits", "QQ1ABC\r\n2\r\nnone\r\n", true, "QQ1ABC|2|001"},
        {"two lines", "QQ2XYZ/P\r\n2\r\n", true, "QQ2XYZ/P|2|001"},
        {"empty file", "", true, "|1|001"},
        {"a call longer than the prompt's 8 is none", "QQ1ABCDEFGHIJKLMN\r\n2\r\n5\r\n", true, "|2|005"},
        {"a call of the prompt's 8 is kept", "QQ1ABCDE\r\n2\r\n5\r\n", true, "QQ1ABCDE|2|005"},
        {"LF only and no final end", "QQ1ABC\n2\n33", true, "QQ1ABC|2|033"},
        {"NUL and high bytes", std::string(nulAndHigh, sizeof nulAndHigh - 1), true, "QQ1 ABC|1|012"},
        {"further lines ignored", "QQ1ABC\r\n1\r\n9\r\n2\r\n555\r\n", true, "QQ1ABC|1|009"},
    };
    for (auto& c : cases) {
        HarnessOptions o;
        // Without this distinction "no file" and "empty file" would be the same run; both must end
        // in the defaults.
        if (c.present) o.files = {{"ZOR.ini", c.bytes}};
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            ReadSettings();
            fprintf(stderr, "%s\n", SettingsText().c_str());
        }, o);
        ASSERT_EQ(r.end, EndReturned) << c.name << r.err;
        EXPECT_EQ(r.err, std::string(c.settings) + "\n") << c.name;
    }
}

TEST(FilesStartUp, ADirectoryInPlaceOfTheSettingsGivesTheDefaults) {
    std::string dir = HarnessTempDir();
    // A directory is not the same case as a missing file: on Linux it can be opened for reading
    // and only the read itself fails. The ASSERT makes sure the test doesn't pass merely because
    // nothing is there.
    ASSERT_EQ(mkdir((dir + "/ZOR.ini").c_str(), 0755), 0);
    HarnessOptions o;
    o.dir = dir;
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        ReadSettings();
        fprintf(stderr, "%s\n", SettingsText().c_str());
    }, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "|1|001\n");
}

/* --------------------------------------------------------- station list */

TEST(FilesStartUp, StationKeysFollowTheLastDigitBeforeSpaceOrSlash) {
    // The search ends at the first space or slash, so P/QQ0ABC has no digit to start from and gets
    // an empty key. After the last digit only capital letters count, three at most: Q1A2BC gives
    // BC, QQ0XYZAB gives XYZ, QQ0AB?C stops at AB, and QQ0X9 has nothing after its 9.
    const struct {
        const char* call;
        const char* key;
    } cases[] = {
        {"QQ0XYZ", "XYZ"}, {"QQ0M/P", "M"},     {"QQ0XYZAB", "XYZ"}, {"QQ0XYZ/P", "XYZ"}, {"Q1A2BC", "BC"},
        {"QQ0X9", ""},     {"XYZABC", ""},      {"QQ0", ""},         {"QQ0XY1Z", "Z"},    {"P/QQ0ABC", ""},
        {"QQ0AB?C", "AB"}, {"QQ0abc", ""},      {"", ""},
    };
    for (auto& c : cases) {
        // Room for three letters and the closing NUL.
        char key[4];
        StationKeyOf(c.call, key);
        EXPECT_STREQ(key, c.key) << c.call;
    }
}

TEST(FilesStartUp, TheStationListIsSortedByKeyKeepingTheOrderOfEqualKeys) {
    HarnessOptions o;
    // Calls are cut to ten characters, so the fourth line becomes QQ12345678. It and NODIGIT have
    // empty keys, which sort first and keep their file order; likewise QQ5ABC stays before QQ9ABC
    // and QQ0XYZ before QQ7XYZ/P. An unstable sort could swap such pairs.
    o.files = {{"Stns.lst",
                "QQ0XYZ first\r\n"
                "QQ5ABC\r\n"
                "QQ7XYZ/P second XYZ\r\n"
                "QQ1234567890123 cut to ten\r\n"
                "NODIGIT\r\n"
                "QQ2ABD\r\n"
                "QQ9ABC again\r\n"}};
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        LoadStations();
        fprintf(stderr, "%s\n", StationsText().c_str());
    }, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "QQ12345678= NODIGIT= QQ5ABC=ABC QQ9ABC=ABC QQ2ABD=ABD QQ0XYZ=XYZ QQ7XYZ/P=XYZ \n");
}

TEST(FilesStartUp, StationListsWithBadBytesLoadWithoutHarm) {
    std::string many;
    // 600 lines against a list that holds 512; the surplus has to be dropped without disturbing
    // the count.
    for (int i = 0; i < 600; i++) many += "QQ" + std::to_string(i % 10) + std::string(1, 'A' + i % 26) + "B\r\n";
    // The count shows how lines are split: 100000 characters without a line end are still one
    // station, and an empty line counts as a station with an empty call. The explicit length 9
    // keeps the bytes after the NUL, which a plain literal would lose.
    const struct {
        const char* name;
        std::string bytes;
        int count;
        const char* first;  // the first station after sorting ("" to skip)
    } cases[] = {
        {"empty", "", 0, ""},
        {"more than 512 lines", many, 512, ""},
        {"LF only, no final end", "QQ0XYZ\nQQ0ABC", 2, "QQ0ABC=ABC"},
        {"NUL inside a call", std::string("QQ0\0XYZ\r\n", 9), 1, "QQ0= "},  // the NUL reads as a space
        {"control and high bytes", "QQ0\x01\xe9XYZ\r\n\x1b[2J\r\n", 2, ""},
        {"an over-long line", std::string(100000, 'Q') + "\r\nQQ0ABC\r\n", 2, "QQQQQQQQQQ= QQ0ABC=ABC"},
        {"empty lines", "\r\n\r\nQQ0ABC\r\n", 3, "="},
        {"a tab ends the call", "QQ1TAB\tOPERATOR\r\n", 1, "QQ1TAB=TAB"},
    };
    for (auto& c : cases) {
        HarnessOptions o;
        o.files = {{"Stns.lst", c.bytes}};
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            LoadStations();
            fprintf(stderr, "%d %s\n", QraStationList.count, StationsText().c_str());
        }, o);
        ASSERT_EQ(r.end, EndReturned) << c.name << r.err;
        // The output starts with the count, so atoi reads it and stops at the space; the stations
        // begin right after that space.
        EXPECT_EQ(atoi(r.err.c_str()), c.count) << c.name << r.err;
        if (c.first[0]) {
            // Only the start is compared, so a case may name just its first station. In "QQ0= "
            // the trailing space proves that the key is empty.
            EXPECT_EQ(r.err.substr(r.err.find(' ') + 1, strlen(c.first)), c.first) << c.name << r.err;
        }
    }
    // No list, or a directory in its place: an empty list without a message.
    std::string dir = HarnessTempDir();
    ASSERT_EQ(mkdir((dir + "/Stns.lst").c_str(), 0755), 0);
    HarnessOptions o;
    o.dir = dir;
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        LoadStations();
        fprintf(stderr, "%d\n", QraStationList.count);
    }, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "0\n");
}

/* ------------------------------------------------------------ own call */

TEST(FilesStartUp, TheOwnCallPromptEditsTheCallOfTheSettings) {
    HarnessOptions o;
    o.files = {{"ZOR.ini", "QQ1ABC\r\n1\r\n17\r\n"}};
    // Enter on an empty field does nothing; the new call is typed in lower case.
    HarnessScript s;
    // Six Backspaces remove the six characters of QQ1ABC, which leaves the field empty for the
    // first Enter.
    for (int i = 0; i < 6; i++) s.Key(8);
    s.Key(13).Keys("qq9zz/p").Key(13);
    HarnessResult r = HarnessRun(s, [] {
        ScreenInit();
        ReadSettings();
        AskOwnCall();
        // The call comes out in capitals although it was typed in lower case, and savedSent holds
        // the 17 of the settings padded to 017.
        fprintf(stderr, "%s|%s\n", QraStation.ownCall, QraRecovery.savedSent);
    }, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "QQ9ZZ/P|017\n");
}

/* --------------------------------------------------------- sent number */

TEST(FilesStartUp, TheSentNumberPromptKeepsItsCursorOnTheDigits) {
    // Keys on the text "001" (the cursor starts after it), the number taken, and where the cursor stood
    // before the closing Enter (columns 46-48 hold the digits).
    const struct {
        // Backspace always drops the last digit but moves the cursor one step left from where it
        // stands. In the middle case two Lefts go from 49 to 47, Backspace leaves "00" with the
        // cursor at 46, and 9 goes in front: 900, cursor 47. Right is bounded by the digits
        // present, so after one Backspace it stops at 48; that case also shows that 0 is accepted
        // as a number.
        const char* name;
        std::vector<int> keys;  // plain codes; 256 + scan code for an extended key
        unsigned number;
        int cursorCol;
    } cases[] = {
        {"Enter", {}, 1, 49},
        {"full: digits are ignored", {'7'}, 1, 49},
        {"Backspace takes the last digit", {8, 8, '4', '2'}, 42, 49},
        {"Backspace from the middle takes the last digit too", {256 + 75, 256 + 75, 8, '9'}, 900, 47},
        {"Esc empties; Enter on nothing is ignored", {27, 13, '7'}, 7, 47},
        {"Home and Del", {256 + 71, 256 + 83, 256 + 83}, 1, 46},
        {"Del past the end does nothing", {256 + 83, 256 + 83}, 1, 49},
        {"Right stops after the last digit", {8, 256 + 77, 256 + 77}, 0, 48},
        {"Left stops at the first digit", {27, 256 + 75, 256 + 75, '5'}, 5, 47},
        {"End after Home", {256 + 71, 256 + 79, 8, '3'}, 3, 49},
        {"insert before the first digit", {27, '2', '3', 256 + 71, '1'}, 123, 47},
        {"other keys are ignored", {'A', ' ', 9, 256 + 59, '/'}, 1, 49},
    };
    for (auto& c : cases) {
        HarnessScript s;
        // Codes from 256 up stand for extended keys, since plain codes fit below that. The casts
        // discard the script that each call returns for chaining.
        for (int k : c.keys) k >= 256 ? (void)s.Ext(k - 256) : (void)s.Key(k);
        // The snap has to precede Enter, as the cursor position is only of interest while the
        // prompt is still open.
        s.Snap().Key(13);
        HarnessResult r = HarnessRun(s, [] {
            ScreenInit();
            // The prompt starts from sentText, so setting it here replaces a settings file.
            snprintf(QraStation.sentText, sizeof QraStation.sentText, "001");
            AskSentNumber();
            fprintf(stderr, "%u\n", QraStation.sentNumber);
        });
        ASSERT_EQ(r.end, EndReturned) << c.name << r.err;
        EXPECT_EQ(r.err, std::to_string(c.number) + "\n") << c.name;
        ASSERT_EQ(r.snaps.size(), 1u) << c.name;
        EXPECT_EQ(r.snaps[0].cursorCol, c.cursorCol) << c.name;
        EXPECT_EQ(r.snaps[0].cursorRow, 14) << c.name;
    }
}

TEST(FilesStartUp, AltXInTheSentNumberPromptEnds) {
    HarnessResult r = HarnessRun(HarnessScript().Ext(45).Key(13), [] {
        ScreenInit();
        AskSentNumber();
    });
    ASSERT_EQ(r.end, EndExited);
    EXPECT_EQ(r.exitCode, 0);
    // The Enter is still unread, so Alt+X ended the run at once instead of being ignored like
    // other keys.
    EXPECT_EQ(r.keysLeft, 1u);
}

}  // namespace
