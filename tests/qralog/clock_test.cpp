// The clock: time on the entry row, new quarter hours and hours, midnight, the rate meter's minutes.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "qralog/core/clock.h"
#include "qralog/core/program.h"
#include "qralog/core/state.h"
#include "tests/qralog/support.h"

using namespace qra;

namespace {

// The options of a run starting at a wall-clock time.
HarnessOptions At(int year, int month, int day, int hour, int minute, int second = 0) {
    HarnessOptions o;
    o.start = {year, month, day, hour, minute, second};
    return o;
}

// Types a QSO: the call, Enter, the exchange, Enter.
void TypeQso(HarnessScript& s, const char* call, const char* rcvd) { s.Keys(call).Key(13).Keys(rcvd).Key(13); }

// The bar column c (1-6) of the rate meter, rows 4-11.
std::vector<std::string> Bar(const HarnessScreen& s, int c) {
    std::vector<std::string> rows;
    for (int row = 4; row <= 11; row++) rows.push_back(QralogReadable(s.Text(3 * c + 1, row, 2)));
    return rows;
}

const std::vector<std::string> OneBlock = {"", "", "", "", "", "", "", "██"};
const std::vector<std::string> NoBar = {"", "", "", "", "", "", "", ""};

}  // namespace

TEST(Clock, RateOfTheTenWholeMinutesBeforeAndTheColumnAtMinuteTen) {
    // Four QSOs at 12:08 are 24 an hour from 12:09 to 12:18 and gone at 12:19; at 12:10 the bar of
    // minutes 0-9 turns light grey and minutes 10-19 start in brown.
    HarnessScript s;
    s.Idle(100);
    for (const char* call : {"QQ2AA", "QQ2AB", "QQ2AC", "QQ2AD"}) TypeQso(s, call, "5");
    s.Idle(90 * 1000).Snap();       // 12:09:30
    s.Idle(60 * 1000).Snap();       // 12:10:30
    s.Idle(8 * 60 * 1000).Snap();   // 12:18:30
    s.Idle(60 * 1000).Snap();       // 12:19:30
    auto r = HarnessRun(s, [] {
        QralogOperatingScreen(1, 1);
        QralogRunPasses();
    }, At(2026, 12, 23, 12, 8));
    ASSERT_EQ(r.snaps.size(), 4u);
    EXPECT_EQ(r.snaps[0].Text(17, 2, 4), "  24");
    EXPECT_EQ(Bar(r.snaps[0], 1), OneBlock);
    EXPECT_EQ(r.snaps[0].Attr(4, 11), 0x16);  // brown: the current column
    EXPECT_EQ(Bar(r.snaps[0], 2), NoBar);

    EXPECT_EQ(r.snaps[1].Text(17, 2, 4), "  24");
    EXPECT_EQ(Bar(r.snaps[1], 1), OneBlock);
    EXPECT_EQ(r.snaps[1].Attr(4, 11), 0x17);  // light grey: the block just finished
    EXPECT_EQ(Bar(r.snaps[1], 2), OneBlock);
    EXPECT_EQ(r.snaps[1].Attr(7, 11), 0x16);

    EXPECT_EQ(r.snaps[2].Text(17, 2, 4), "  24");
    EXPECT_EQ(r.snaps[3].Text(17, 2, 4), "   0");
    EXPECT_EQ(Bar(r.snaps[3], 2), NoBar);
    EXPECT_EQ(Bar(r.snaps[3], 1), OneBlock);  // the finished column keeps its bar
}

TEST(Clock, QuarterHourStartsATourShownUntilTheNextQso) {
    // 12:14 one QSO (tour 1); at 12:15 " TOUR" and tour 2; a QSO there; nothing from 12:16 to 12:29;
    // at 12:30 " TOUR" again but tour 2, which has points, gives way to tour 3 only then.
    HarnessScript s;
    s.Idle(100);
    TypeQso(s, "QQ2XYZ", "5");
    s.Idle(61 * 1000).Snap();  // 12:15:01
    TypeQso(s, "QQ2XYZ", "6");
    s.Snap();
    s.Idle(15 * 60 * 1000).Snap();  // 12:30:01
    auto r = HarnessRun(s, [] {
        QralogOperatingScreen(1, 1);
        QralogRunPasses();
    }, At(2026, 12, 23, 12, 14));
    ASSERT_EQ(r.snaps.size(), 3u);
    EXPECT_EQ(r.snaps[0].Text(49, 21, 7), " TOUR  ");
    EXPECT_EQ(r.snaps[0].Attr(50, 21), 0x4F);
    EXPECT_EQ(r.snaps[1].Text(46, 21, 10), std::string(10, ' '));  // taken down after the QSO
    EXPECT_EQ(r.snaps[1].Attr(50, 21), 0x71);
    EXPECT_EQ(r.snaps[1].Text(41, 4, 12), " 1    1   16");
    EXPECT_EQ(r.snaps[1].Text(41, 5, 12), " 2    1    6");  // worked again in the new tour: QSO points only
    EXPECT_EQ(r.snaps[2].Text(49, 21, 5), " TOUR");
    EXPECT_EQ(r.File("QQ1ABC.all"),
              QralogLine("1.8", "CW", "12:14", "QQ2XYZ", "001", "005", '6') +
                  QralogLine("1.8", "CW", "12:15", "QQ2XYZ", "002", "006", '6'));
}

TEST(Clock, ATourWithoutPointsIsUsedAgain) {
    // Tour 1 scores at 12:14; tour 2 (12:15-12:29) stays empty; the QSO at 12:30 counts in tour 2.
    HarnessScript s;
    s.Idle(100);
    TypeQso(s, "QQ2XYZ", "5");
    s.Idle(16 * 60 * 1000);  // 12:30:00
    TypeQso(s, "QQ2XYZ", "6");
    auto r = HarnessRun(s, [] {
        QralogOperatingScreen(2, 1);
        QralogRunPasses();
    }, At(2026, 12, 23, 12, 14));
    EXPECT_EQ(r.screen.Text(41, 4, 12), " 1    1   13");
    EXPECT_EQ(r.screen.Text(41, 5, 12), " 2    1    3");
    EXPECT_EQ(r.screen.Text(41, 6, 12), " 3          ");
}

TEST(Clock, MidnightRebuildsTheDateAndStartsATour) {
    HarnessScript s;
    s.Idle(100);
    TypeQso(s, "QQ2XYZ", "5");
    s.Idle(60 * 1000);  // 00:00:30 on January 1
    TypeQso(s, "QQ2XYZ", "6");
    auto r = HarnessRun(s, [] {
        QralogOperatingScreen(1, 1);
        QralogRunPasses();
    }, At(2026, 12, 31, 23, 59, 30));
    EXPECT_EQ(r.File("QQ1ABC.all"),
              "DEC.31.2026  1.8  CW  23:59  QQ2XYZ       599 001 599 005        6\r\n"
              "JAN.01.2027  1.8  CW  00:00  QQ2XYZ       599 002 599 006        6\r\n");
    EXPECT_EQ(r.screen.Text(41, 5, 12), " 2    1    6");
    EXPECT_EQ(r.screen.Text(12, 21, 8), "00:00:30");
}

TEST(Clock, ATypedAheadQsoIsStampedWithTheTimeOfItsLogging) {
    // The keys are all there before the program first waits: the clock still ticks before each key.
    HarnessScript s;
    TypeQso(s, "QQ2XYZ", "5");
    s.Idle(61 * 1000);
    auto r = HarnessRun(s, [] {
        QralogOperatingScreen(1, 1);
        QralogRunPasses();
    }, At(2026, 12, 23, 12, 13, 30));
    EXPECT_EQ(r.File("QQ1ABC.all"), QralogLine("1.8", "CW", "12:13", "QQ2XYZ", "001", "005", '6'));
    EXPECT_EQ(r.screen.Text(17, 2, 4), "   6");  // counted in its minute
}

TEST(Clock, MinutesUnseenWhileTheKeyboardWasHeldAreEmpty) {
    // The clock does not run while a screen holds the keyboard (the log editor, the quit dialog).
    // A whole hour unseen: the time text follows the hour, a tour starts, the old QSOs leave the rate.
    // Six minutes unseen: the counters of those minutes, which still held QSOs of ten minutes before,
    // are emptied, so only the QSOs of the last ten minutes count.
    auto r = HarnessRun(HarnessScript().Idle(3 * 60 * 60 * 1000), [] {
        QralogOperatingScreen(1, 1);
        QralogLogDirect("QQ2AA", "5");  // 12:00
        QralogLogDirect("QQ2AB", "5");
        QralogLogDirect("QQ2AC", "5");
        ClockWait(5 * 60 * 1000);
        QralogLogDirect("QQ2AD", "5");  // 12:05
        QralogLogDirect("QQ2AE", "5");
        ClockWait(60 * 1000);
        ClockTick();                     // 12:06: 30 an hour
        fprintf(stderr, "%d ", QraRate.rate);
        ClockWait(6 * 60 * 1000);
        ClockTick();                     // 12:12: only the two of 12:05
        fprintf(stderr, "%d ", QraRate.rate);
        ClockWait(60 * 60 * 1000);
        QralogLogDirect("QQ2AF", "5");  // 13:12
        fprintf(stderr, "%d %d %s", QraRate.rate, QraTour.current, QraTexts.timeText);
    }, At(2026, 12, 23, 12, 0));
    EXPECT_EQ(r.err, "30 12 0 2 13:12");
    std::string log = r.File("QQ1ABC.all");
    EXPECT_EQ(log.substr(log.size() - 68), QralogLine("1.8", "CW", "13:12", "QQ2AF", "006", "005", '6'));
}

/* ------------------------------------------------------------ sent number */

TEST(SentNumber, StepsNeverGoBelowZeroAndZeroShowsAs000) {
    // From a number, the steps in turn, and the number and text after each (the text at column 34 too).
    const struct { unsigned from; std::vector<int> steps; std::vector<std::string> after; } cases[] = {
        {0, {0}, {"0 000"}},
        {1, {-1, -1, +1}, {"0 000", "0 000", "0 000"}},  // the step held at 0 is given back, no more
        {1, {-1, -1, +1, +1}, {"0 000", "0 000", "0 000", "1 001"}},
        {0, {+1, -1, -1}, {"1 001", "0 000", "0 000"}},
        {2, {-1, -1}, {"1 001", "0 000"}},
        {65535, {+1, +1}, {"0 000", "1 001"}},  // 16 bits upward as ever
        {99, {+1, -1}, {"100 100", "99 099"}},
    };
    for (auto& c : cases) {
        static unsigned from;
        static std::vector<int> steps;
        from = c.from;
        steps = c.steps;
        auto r = HarnessRun(HarnessScript(), [] {
            QralogOperatingScreen(1, 1);
            QraStation.sentNumber = from;
            QraStation.sentHeldAtZero = false;
            for (int step : steps) {
                ShowSentNumber(step);
                fprintf(stderr, "%u %s|", QraStation.sentNumber, QraStation.sentText);
            }
        });
        ASSERT_EQ(r.end, EndReturned) << c.from;
        std::string want;
        for (auto& a : c.after) want += a + "|";
        EXPECT_EQ(r.err, want) << c.from;
        EXPECT_EQ(r.screen.Text(34, 21, 4), c.after.back().substr(c.after.back().find(' ') + 1) + " ") << c.from;
    }
}

TEST(SentNumber, AChosenZeroIsTheFirstQsosNumberAndIs000Everywhere) {
    // "000" from the settings is proposed; taken as it is, the first QSO goes out as 000, PgDn never takes
    // the number below it, and the next QSO is 001. A quit before any QSO keeps 000 in "ZOR.ini".
    HarnessOptions o;
    o.files = {{"ZOR.ini", "QQ1ABC\r\n1\r\n000\r\n"}};
    o.start = {2026, 12, 23, 12, 10, 0};
    HarnessScript s;
    s.Key(13).Key(13).Key(13).Snap().Key(13).Idle(100).Snap();
    s.Ext(81).Snap().Keys("QQ2XYZ").Key(13).Keys("5").Key(13).Idle(100).Snap().Ext(81).Ext(81).Snap();
    s.Keys("QQ3DEF").Key(13).Keys("6").Key(13).Idle(100);
    s.Ext(16).Keys("Y");
    auto r = HarnessRun(s, [] { QralogMain(); }, o);
    ASSERT_EQ(r.end, EndExited) << r.err;
    ASSERT_EQ(r.snaps.size(), 5u);
    EXPECT_EQ(r.snaps[0].Text(45, 14, 5), " 000 ");  // the prompt
    EXPECT_EQ(r.snaps[1].Text(34, 21, 4), "000 ");   // the entry line
    EXPECT_EQ(r.snaps[2].Text(34, 21, 4), "000 ");   // PgDn at 0
    EXPECT_EQ(r.snaps[3].Text(34, 21, 4), "001 ");
    EXPECT_EQ(r.snaps[4].Text(34, 21, 4), "001 ");   // PgDn at 1
    std::string log = r.File("QQ1ABC.all");
    EXPECT_NE(log.find(QralogLine("1.8", "CW", "12:10", "QQ2XYZ", "000", "005", '6')), std::string::npos) << log;
    EXPECT_NE(log.find(QralogLine("1.8", "CW", "12:10", "QQ3DEF", "001", "006", '6')), std::string::npos) << log;
    EXPECT_EQ(HarnessLines(r.File("ZOR.ini"))[2], "002");

    // Typed at the prompt as a single 0 and kept to the quit.
    HarnessOptions fresh;
    fresh.files = {{"ZOR.ini", "QQ1ABC\r\n1\r\n7\r\n"}};
    auto q = HarnessRun(HarnessScript().Key(13).Key(13).Key(13).Key(27).Keys("0").Key(13).Idle(100).Snap().Ext(16).Keys("Y"),
                        [] { QralogMain(); }, fresh);
    ASSERT_EQ(q.end, EndExited) << q.err;
    ASSERT_EQ(q.snaps.size(), 1u);
    EXPECT_EQ(q.snaps[0].Text(34, 21, 4), "000 ");
    EXPECT_EQ(HarnessLines(q.File("ZOR.ini"))[2], "000");
}
