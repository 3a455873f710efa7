// The shared text routines: skipping and taking fields of a log line, and the date texts.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "console/text.h"
#include "platform/clock.h"
#include "tests/harness/harness.h"

/* -------------------------------------------------------------- SkipField */

TEST(SkipField, DropsTheFirstFieldAndTheSpacesAfterIt) {
    const struct { const char* line; const char* rest; } cases[] = {
        {"", ""},
        {"     ", ""},
        {"QQ1ABC", ""},
        {"QQ1ABC ", ""},
        {"FEB.27.2026 14  CW", "14  CW"},
        {"14    CW  12:05", "CW  12:05"},
        {"  QQ1ABC 1005", "QQ1ABC 1005"},  // leading spaces are an empty field of their own
        {"ABCDEFGHIJKLMNOPQRST 599", "599"},
    };
    for (auto& c : cases) {
        char line[64];
        snprintf(line, sizeof line, "%s", c.line);
        SkipField(line);
        EXPECT_STREQ(line, c.rest) << "'" << c.line << "'";
    }
}

TEST(SkipField, WalksAWholeLogLine) {
    char line[] = "FEB.27.2026   3.5  1 CW 12:05 QQ1ABC       1005  2003   3";
    const char* rests[] = {
        "3.5  1 CW 12:05 QQ1ABC       1005  2003   3", "1 CW 12:05 QQ1ABC       1005  2003   3",
        "CW 12:05 QQ1ABC       1005  2003   3",        "12:05 QQ1ABC       1005  2003   3",
        "QQ1ABC       1005  2003   3",                 "1005  2003   3",
        "2003   3",                                    "3",
        "",                                            "",
    };
    for (const char* rest : rests) {
        SkipField(line);
        EXPECT_STREQ(line, rest);
    }
}

/* -------------------------------------------------------------- NextField */

TEST(NextField, TakesTheFirstWordAndLeavesTheSpaceAfterIt) {
    const struct { const char* line; const char* field; const char* rest; } cases[] = {
        {"", "", ""},
        {"      ", "", ""},
        {"QQ1ABC 1005", "QQ1ABC", " 1005"},
        {"   14   QQ1ABC ", "14", "   QQ1ABC "},
        {"QQ1ABC", "", "QQ1ABC"},        // no space after the word: an empty field, the word stays
        {"   QQ1ABC", "", "QQ1ABC"},     // the leading spaces go all the same
        {"ABCDEFGHIJKL X", "ABCDEFGHIJKL", " X"},
        {"ABCDEFGHIJKLMNOP X", "ABCDEFGHIJKL", " X"},  // cut to 12; the whole word leaves the line
    };
    for (auto& c : cases) {
        char line[64], field[NextFieldCapacity + 1];
        snprintf(line, sizeof line, "%s", c.line);
        memset(field, 'x', sizeof field);
        NextField(line, field);
        EXPECT_STREQ(field, c.field) << "'" << c.line << "'";
        EXPECT_STREQ(line, c.rest) << "'" << c.line << "'";
    }
}

TEST(NextField, TakesTheFieldsOfAPaddedEditorLineInTurn) {
    // An edited log-editor row with its padding: band, time, call, sent, received, then nothing more.
    char line[128];
    snprintf(line, sizeof line, "%s%40s", "3.5   12:05 QQ1ABC      1005  2003", "");
    const char* fields[] = {"3.5", "12:05", "QQ1ABC", "1005", "2003", "", ""};
    for (const char* want : fields) {
        char field[NextFieldCapacity + 1];
        NextField(line, field);
        EXPECT_STREQ(field, want);
    }
    EXPECT_STREQ(line, "");
}

/* ------------------------------------------------------------- date texts */

// The date texts of a date, as one string "DATE YEAR".
static std::string DateOf(int year, int month, int day) {
    WallTime t = {year, month, day, 12, 0, 0};
    char date[7], yearText[5];
    memset(date, 'x', sizeof date);
    memset(yearText, 'x', sizeof yearText);
    DateTextOf(&t, date, yearText);
    return std::string(date) + " " + yearText;
}

TEST(DateText, MonthTextAndTwoDigitDayForEveryMonth) {
    const struct { int month, day; const char* text; } cases[] = {
        {1, 1, "JAN.01 2026"},  {2, 27, "FEB.27 2026"}, {3, 9, "MAR.09 2026"},  {4, 10, "APR.10 2026"},
        {5, 31, "MAY.31 2026"}, {6, 15, "JUN.15 2026"}, {7, 4, "JUL.04 2026"},  {8, 20, "AUG.20 2026"},
        {9, 30, "SEP.30 2026"}, {10, 2, "OCT.02 2026"}, {11, 11, "NOV.11 2026"}, {12, 31, "DEC.31 2026"},
    };
    for (auto& c : cases) EXPECT_EQ(DateOf(2026, c.month, c.day), c.text) << c.month << "/" << c.day;
}

TEST(DateText, YearTextTurnsA19xxClockInto20xx) {
    const struct { int year; const char* text; } cases[] = {
        {1900, "2000"}, {1980, "2080"}, {1999, "2099"}, {2000, "2000"}, {2026, "2026"},
        {2099, "2099"}, {2100, "2100"}, {9999, "9999"}, {10000, "2000"}, {20000, "2000"},
    };
    for (auto& c : cases) EXPECT_EQ(DateOf(c.year, 6, 1), std::string("JUN.01 ") + c.text) << c.year;
}

TEST(DateText, ReadDateTextReadsTheClockAtTheCall) {
    // The clock passes midnight into a new year before the second read.
    HarnessOptions o;
    o.start = {1999, 12, 31, 23, 59, 58};
    auto r = HarnessRun(HarnessScript().Idle(5000), [] {
        char date[7], year[5];
        ReadDateText(date, year);
        fprintf(stderr, "%s.%s ", date, year);
        ClockWait(3000);
        ReadDateText(date, year);
        fprintf(stderr, "%s.%s", date, year);
    }, o);
    EXPECT_EQ(r.err, "DEC.31.2099 JAN.01.2000");
}

/* ------------------------------------------------------------ own call */

TEST(OwnCallOfLine, TrimmedUpperCasedAndNoCallForAControlByte) {
    // Line 1 of a settings file and the own call it gives (cut to 12, or 8 where the cap says so).
    const struct { const char* line; int cap; const char* call; } cases[] = {
        {"QQ1ABC", 12, "QQ1ABC"},
        {"  QQ1ABC  ", 12, "QQ1ABC"},
        {"qq1abc/p", 12, "QQ1ABC/P"},
        {"Qq1 aBc", 12, "QQ1 ABC"},              // a space inside stays; the file name makes it "-"
        {"            ", 12, ""},                // only spaces: no call
        {"", 12, ""},
        {"   QQ1ABCDEFGHIJ", 12, "QQ1ABCDEFGHI"},  // the spaces in front do not count against the cut
        {"QQ1ABC\xe9", 12, "QQ1ABC\xe9"},         // code page bytes are no control bytes
        {"QQ\x1b]2;PWNED\x07", 12, ""},           // a terminal's title sequence
        {"QQ1\tABC", 12, ""},
        {"QQ1ABC\r", 12, ""},
        {"QQ1ABC\x7f", 12, ""},
        {"\x01QQ1ABC", 12, ""},
        {"QQ1ABCDEF", 8, "QQ1ABCDE"},
    };
    for (auto& c : cases) {
        char out[13];
        memset(out, 'x', sizeof out);
        OwnCallOfLine(c.line, c.cap, out);
        EXPECT_EQ(std::string(out), c.call) << c.line;
    }
}

TEST(TrimSpaces, DropsTheSpacesAroundAText) {
    const struct { const char* text; const char* trimmed; } cases[] = {
        {"", ""}, {"   ", ""}, {"QQ1ABC", "QQ1ABC"}, {"  QQ1ABC", "QQ1ABC"}, {"QQ1ABC   ", "QQ1ABC"},
        {" QQ1 ABC ", "QQ1 ABC"},
    };
    for (auto& c : cases) {
        char text[16];
        snprintf(text, sizeof text, "%s", c.text);
        TrimSpaces(text);
        EXPECT_EQ(std::string(text), c.trimmed) << "'" << c.text << "'";
    }
}

TEST(TimeText, TheTimesALogLineAndTheEditorsTake) {
    // A log line's time: one or two digits, ":", one or two digits, then a space or the end. The editors
    // take only a time of the day, two digits each, at most 23:59.
    const struct {
        const char* text;
        bool logged, dayTime;
    } cases[] = {
        {"12:05", true, true},    {"12:05  QQ2XYZ", true, true}, {"00:00", true, true},  {"23:59", true, true},
        {"1:5", true, false},     {"12:7 ", true, false},        {"24:00", true, false}, {"12:60", true, false},
        {"99:99", true, false},   {"12:05x", false, false},      {"123:05", false, false}, {"12:005", false, false},
        {":05", false, false},    {"12:", false, false},         {"12.05", false, false}, {"QQ2XYZ", false, false},
        {"", false, false},       {" 12:05", false, false},
    };
    for (auto& c : cases) {
        EXPECT_EQ(StartsWithTime(c.text), c.logged) << c.text;
        EXPECT_EQ(StartsWithDayTime(c.text), c.dayTime) << c.text;
    }
}

TEST(BlankControlBytes, EveryControlByteBecomesASpace) {
    char line[] = "A\tB\x01" "C\x1f" "D\x7f" "E\x80\xff" "F";
    char withNul[] = {'Q', 0, 'Q', '\r', 'Z'};
    BlankControlBytes(line, (int)strlen(line));
    BlankControlBytes(withNul, 5);
    EXPECT_STREQ(line, "A B C D E\x80\xff" "F");  // CP866 letters above 127 stay
    EXPECT_EQ(std::string(withNul, 5), "Q Q Z");
}
