// The contest tables and the two QSO layouts, byte by byte.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "keylog/core/tables.h"

// Each text is matched by how it begins, so "1400" gives band 4 through its leading 14, while
// "99", "" and "X" match nothing and fall back to band 1.
TEST(Tables, BandOfTextTriesTheAliasesInOrder) {
    const struct {
        const char* text;
        int band;
    } cases[] = {
        {"1.8", 1}, {"160", 1}, {"19", 1}, {"1.", 1}, {"16", 1}, {"3.5", 2}, {"80", 2}, {"37", 2},
        {"7  ", 3}, {"7", 3},   {"40", 3}, {"70", 3}, {"14 ", 4}, {"20", 4}, {"21 ", 5}, {"15", 5},
        {"28 ", 6}, {"10", 6},  {"99", 1}, {"", 1},   {"X", 1},   {"1400", 4},
    };
    for (auto& c : cases) EXPECT_EQ(BandOfText(c.text), c.band) << c.text;
    // Only a text that begins with an alias is a band; band 1 for the others is a fallback.
    for (auto& c : cases) {
        // The expected flag is worked out from the same rows: all but "99", "" and "X" start with
        // an alias. A new fallback row must be excluded here too.
        bool alias = strcmp(c.text, "99") != 0 && c.text[0] && c.text[0] != 'X';
        EXPECT_EQ(IsBandText(c.text), alias) << c.text;
    }
    EXPECT_FALSE(IsBandText("50"));
    // A time is not taken for a band although it starts with 1: no alias is a bare "1".
    EXPECT_FALSE(IsBandText("12:05"));
}

TEST(Tables, ExchangeTexts) {
    const struct {
        const char* typed;
        const char* stored;
    } rcvd[] = {{"7", "1007 "}, {"25", "2005 "}, {"215", "2015 "}, {"2123", "2123 "}, {"?", "?    "}, {"31234", "31234"}};
    // The stored form is padded to five characters. A lone digit gets a leading 1, so "7" becomes
    // 1 + 007; otherwise the first digit stays in front and the rest is filled to three digits, so
    // "25" becomes 2 + 005. "?" is only padded.
    for (auto& c : rcvd) {
        char out[6];
        NormaliseRcvd(c.typed, out);
        EXPECT_STREQ(out, c.stored) << c.typed;
    }
    const struct {
        char category;
        int number;
        const char* text;
    } sent[] = {{'1', 7, "1007"}, {'1', 45, "1045"}, {'1', 123, "1123"}, {'1', 1234, "11234"}, {'2', 99999, "29999"}};
    // The number has at least three digits after the category, and the result is cut to the five
    // characters that `out` holds: 2 and 99999 lose the last 9.
    for (auto& c : sent) {
        char out[6];
        MakeSentText(c.category, c.number, out);
        EXPECT_STREQ(out, c.text) << c.number;
    }
    char year[5];
    // Only the last two digits come from the year; the century is 20 even for 1998.
    MakeYearText(1998, year);
    EXPECT_STREQ(year, "2098");
    MakeYearText(2026, year);
    EXPECT_STREQ(year, "2026");
}

TEST(Tables, BandChangeNumbersNeverWrap) {
    // Counter -1 with band 1 as the last band: a first call for band 1 stays blank, and the first
    // real change is number 0.
    BandChange = {-1, 1};
    const struct {
        int band;
        const char* text;
    } steps[] = {{1, "  "}, {2, " 0"}, {2, "  "}, {3, " 1"}, {1, " 2"}};
    for (auto& s : steps) {
        char out[3];
        MakeBandChangeText(s.band, out);
        EXPECT_STREQ(out, s.text);
    }
    // Far past 127 band changes the text stays the first two digits, never a minus sign.
    for (int i = 0; i < 200; i++) {
        char out[3];
        MakeBandChangeText(i % 2 ? 1 : 2, out);
        EXPECT_NE(out[0], '-') << i;
    }
    // The steps end at counter 2 on band 1 and the loop starts with band 2, so each of its 200
    // calls is a change: 2 + 200. The call for band 5 makes it 203, shown as "20".
    EXPECT_EQ(BandChange.counter, 202);
    char out[3];
    MakeBandChangeText(5, out);
    EXPECT_STREQ(out, "20");
    BandChange = {-1, 1};  // harness runs later in this process start from these globals
}

TEST(Tables, BothLayoutsByColumn) {
    QsoFields q = {"FEB.27", "2026", 2, " 0", 1, "07", "45", "QQ1ABC", "1007", "2005 ", "2"};
    // With two-digit points the log line has 64 characters, which with the terminator fills `line`
    // exactly.
    char entry[55], line[65];
    MakeLogEntry(q, entry);
    MakeLogLine(q, line);
    EXPECT_STREQ(entry, "FEB.27 0 3.5 07:45 QQ1ABC       1007  2005  2");
    EXPECT_EQ(strlen(entry), 45u);
    EXPECT_STREQ(line, "FEB.27.2026  3.5   0  CW  07:45  QQ1ABC       1007   2005     2");
    EXPECT_EQ(strlen(line), 63u);
    std::string l(line);
    // Columns count from 1 and substr from 0, so column 34 is offset 33.
    EXPECT_EQ(l.substr(33, 12), "QQ1ABC      ");  // columns 34-45
    EXPECT_EQ(l.substr(53, 5), "2005 ");          // columns 54-58
    q.pointsText = "12";
    q.mode = 4;
    MakeLogLine(q, line);
    EXPECT_EQ(strlen(line), 64u);
    EXPECT_EQ(std::string(line).substr(22, 2), "SB");
}

TEST(Tables, QsoTableKeepsItsLimit) {
    QsoTableClear();
    QsoTable.limit = 2;
    EXPECT_TRUE(QsoTableAdd("A", 1));
    EXPECT_TRUE(QsoTableAdd("B", 2));
    EXPECT_FALSE(QsoTableAdd("C", 1));
    EXPECT_EQ(QsoTable.count, 2);
    // Entries are numbered from 1: the second QSO is entries[2], and the refused third has not
    // changed it.
    EXPECT_EQ(QsoTable.entries[2]->mode, 2);
    QsoTableDropLast();
    EXPECT_EQ(QsoTable.count, 1);
    QsoTableClear();
    // The table is global, so the full limit is put back for tests that run later in this process.
    QsoTable.limit = QsoTableSlots;
}
