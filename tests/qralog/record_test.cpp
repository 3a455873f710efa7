// The QSO record: received exchanges, band texts, sent numbers, the quarter-hour rule, both
// layouts of a QSO and the file names.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "qralog/core/clock.h"
#include "qralog/core/record.h"
#include "qralog/core/scoring.h"
#include "qralog/core/state.h"
#include "tests/qralog/support.h"

using namespace qra;

TEST(QsoRecord, ReceivedExchangeAsLogged) {
    // Typed text and the 7 characters logged.
    const struct {
        const char* typed;
        const char* logged;
    } cases[] = {
        {"5", "005    "},       {"12", "012    "},     {"123", "123    "},     {"1234567", "1234567"},
        {"?", "?      "},       {"??", "0??    "},     {"12/4", "012/4  "},    {"/5", "000/5  "},
        {"1/5", "001/5  "},     {"123/4", "123/4  "},  {"1234/5", "1234/5 "},  {"/", "000/   "},
        {"/123456", "000/123"},  // the "0"s in front push the end off
    };
    for (auto& c : cases) {
        char out[8];
        NormaliseRcvd(c.typed, out);
        EXPECT_EQ(std::string(out), c.logged) << c.typed;
    }
}

TEST(QsoRecord, BandTextsAndSentNumbers) {
    const struct {
        const char* text;
        int band;
    } bands[] = {{"1.8", 1}, {"1,8", 1}, {"1.", 1}, {"3.5", 2}, {"18", 2}, {"160", 2}, {"", 2}, {" 1.8", 2}};
    for (auto& b : bands) EXPECT_EQ(BandFromText(b.text), b.band) << b.text;
    // The band words the log reader and the editor take: a band name, its point written as a comma or
    // not, and nothing joined to it.
    const struct {
        const char* text;
        bool band;
    } words[] = {{"1.8", true},   {"3.5", true},   {"1,8", true},  {"3,5  CW", true}, {"1.9", false},
                 {"3.8", false},  {"160", false},  {"80", false},  {"1.8x", false},   {" 1.8", false},
                 {"", false},     {"12:05", false}};
    for (auto& w : words) EXPECT_EQ(IsBandWord(w.text), w.band) << w.text;

    const struct {
        unsigned number;
        const char* text;
    } sent[] = {{1, "001"}, {7, "007"}, {42, "042"}, {99, "099"}, {100, "100"}, {123, "123"}, {1234, "123"},
                {0, "000"}, {65535, "655"}};
    for (auto& s : sent) {
        char out[4];
        SentTextOf(s.number, out);
        EXPECT_EQ(std::string(out), s.text) << s.number;
    }
}

TEST(QsoRecord, QuarterHourRule) {
    // minute, last minute, a new quarter?
    const struct {
        int minute, last;
        bool fresh;
    } cases[] = {
        {14, 13, false}, {15, 14, true},  {29, 15, false}, {30, 29, true},  {44, 30, false}, {45, 44, true},
        {59, 45, false}, {0, 59, true},   {0, 14, false},  {14, 0, false},  {20, 50, true},  {50, 20, true},
        {5, 60, true},   {20, 60, true},  {35, 60, true},  {50, 60, false},  // 60: no time seen yet
    };
    for (auto& c : cases) EXPECT_EQ(IsNewQuarter(c.minute, c.last), c.fresh) << c.minute << " after " << c.last;
}

TEST(QsoRecord, BothLayoutsColumnByColumn) {
    char call[13], rcvd[8], entry[56], line[67];
    PadText("QQ3MAB", 12, call);
    NormaliseRcvd("12/4", rcvd);
    QsoFields cw = {"DEC.23", "2026", "1.8", "CW", ModeCw, "12:05", call, "007", rcvd, '6'};
    MakeEntryText(cw, entry);
    MakeLogLine(cw, line);
    //                          1         2         3         4
    //                 123456789012345678901234567890123456789012345678
    EXPECT_EQ(std::string(entry), "DEC.23CW 1.8 12:05 QQ3MAB       007  012/4     6");
    //                        1         2         3         4         5         6
    //               123456789012345678901234567890123456789012345678901234567890123456
    EXPECT_EQ(std::string(line), "DEC.23.2026  1.8  CW  12:05  QQ3MAB       599 007 599 012/4      6");

    // SB reports, a full call and exchange, a duplicate: the points character stays in column 66.
    PadText("QQ1ABCDEFGHI", 12, call);
    QsoFields sb = {"JAN.01", "2027", "3.5", "SB", ModeSb, "00:00", call, "123", "1234567", '-'};
    MakeLogLine(sb, line);
    EXPECT_EQ(std::string(line), "JAN.01.2027  3.5  SB  00:00  QQ1ABCDEFGHI 59  123 59  1234567    -");
    EXPECT_EQ(std::string(line).size(), 66u);
    MakeEntryText(sb, entry);
    EXPECT_EQ(std::string(entry), "JAN.01SB 3.5 00:00 QQ1ABCDEFGHI 123  1234567   -");
}

TEST(QsoRecord, FileNamesKeepToLettersDigitsAndDash) {
    // Own call and the base name; a name never leaves the current directory.
    const struct {
        const char* call;
        const char* base;
    } cases[] = {
        {"QQ1ABC", "QQ1ABC"}, {"QQ1ABC/P", "QQ1ABC-P"}, {"../QQ1", "---QQ1"}, {"QQ1\x1b[A", "QQ1--A"},
        {"QQ 1", "QQ-1"},     {"QQ1ABCDEFGHIJK", "QQ1ABCDEFGHI"},          {"", ""},
        {"qq1abc/p", "QQ1ABC-P"}, {"  QQ1ABC ", "QQ1ABC"},  // the same files as its upper-case form
    };
    for (auto& c : cases) {
        auto r = HarnessRun(HarnessScript(), [&c] {
            MakeQraFileNames(c.call);
            fprintf(stderr, "%s|%s|%s|%s|%s", QraStation.baseName, QraLogFile.logName, QraLogFile.backupName,
                    QraLogFile.summaryName, QraLogFile.russianName);
        });
        std::string b = c.base;
        EXPECT_EQ(r.err, b + "|" + b + ".all|" + b + ".bak|" + b + ".sum|" + b + ".rus") << c.call;
    }
}
