// Whole operating sessions: QSOs logged on two bands across a quarter hour, checked
// against hand-worked log lines, score table, tour table, rate meter and last QSOs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "platform/program.h"
#include "tests/keylog/support.h"

namespace {

// A log line built from its fields the way the log file lays them out.
std::string Line(const char* band, const char* bandChange, const char* time, const char* call, const char* sent,
                 const char* rcvd, const char* points) {
    char buf[80];
    snprintf(buf, sizeof buf, "DEC.23.2026  %s  %s  SB  %s  %-12s %-5s  %-5s    %s\r\n", band, bandChange, time, call,
             sent, rcvd, points);
    return buf;
}

// The options of a session starting at 12:13:00 on December 23.
HarnessOptions At1213() {
    HarnessOptions o;
    o.start = {2026, 12, 23, 12, 13, 0};
    return o;
}

}  // namespace

TEST(OperatingSession, TwoBandsAcrossAQuarterHour) {
    // 12:13 on 1.8: QQ2XYZ cat 2; Alt+B to 3.5: QQ3DEF cat 1, QQ3DEF again (dupe), QQ4KLM cat 4;
    // 12:15 new tour: QQ3DEF again on 3.5 scores.
    HarnessScript s;
    s.Idle(100).Keys("QQ2XYZ").Key(9).Keys("25").Key(13).Idle(100);
    s.Ext(48).Keys("QQ3DEF").Key(9).Keys("1").Key(13).Idle(100);
    s.Keys("QQ3DEF").Snap().Key(9).Keys("3").Key(13).Idle(100);
    s.Keys("QQ4KLM").Key(9).Keys("412").Key(13);
    s.Idle(120 * 1000);
    s.Keys("QQ3DEF").Key(9).Keys("37").Key(13).Idle(100);
    auto r = HarnessRun(s, [] {
        KeylogOperatingScreen(2, 1);
        KeylogRunPasses();
    }, At1213());
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;

    std::string want = Line("1.8", "  ", "12:13", "QQ2XYZ", "1001", "2005", "2") +
                       Line("3.5", " 0", "12:13", "QQ3DEF", "1002", "1001", "1") +
                       Line("3.5", "  ", "12:13", "QQ3DEF", "1003", "1003", "-") +
                       Line("3.5", "  ", "12:13", "QQ4KLM", "1004", "4012", "4") +
                       Line("3.5", "  ", "12:15", "QQ3DEF", "1005", "3007", "3");
    EXPECT_EQ(r.File("QQ1ABC.all"), want);

    // The duplicate was flagged while its call was typed on the same band in the same tour.
    ASSERT_EQ(r.snaps.size(), 1u);
    EXPECT_EQ(r.snaps[0].Text(46, 21, 6), " DUPE ");
    EXPECT_EQ(r.snaps[0].Text(59, 2, 8), "QQ3DEF  ");
    EXPECT_EQ(r.snaps[0].Attr(59, 2) & 0x0F, 12);  // light red: worked on this band

    // Score table: band rows (QSOs, points), the current band marked; the totals line.
    const HarnessScreen& sc = r.screen;
    EXPECT_EQ(sc.Text(29, 5, 11), "   1     2 ");
    EXPECT_EQ(sc.Text(29, 6, 11), "   4     8 ");
    EXPECT_EQ(sc.Attr(29, 6), 0x71);  // current band: blue on light grey
    EXPECT_EQ(sc.Attr(29, 5), 0x17);
    EXPECT_EQ(sc.Text(24, 12, 15), " Sum:   5    10");
    // Tour table: tour 1 with 4 QSOs and 7 points, tour 2 running with one QSO of 3 points.
    EXPECT_EQ(sc.Text(42, 10, 12), " 1    4    7");
    EXPECT_EQ(sc.Text(45, 11, 9), "   1    3");
    // Last QSOs: the five logged, newest on row 20.
    EXPECT_EQ(sc.Text(5, 16, 51), "   1.8 12:13    QQ2XYZ       1001  2005  2         ");
    EXPECT_EQ(sc.Text(5, 20, 42), "   3.5 12:15    QQ3DEF       1005  3007  3");
    // The rate meter, drawn at each new minute: the 4 QSOs of 12:13 are 24 an hour at 12:15, one full
    // block in brown for minutes 10-19 and nothing above it (4 is less than half a block).
    EXPECT_EQ(sc.Text(16, 2, 4), "  24");
    EXPECT_EQ(sc.Text(7, 11, 2), "\xDB\xDB");
    EXPECT_EQ(sc.Text(7, 10, 2), "  ");
    EXPECT_EQ(sc.Attr(7, 11) & 0x0F, 6);
}

TEST(OperatingSession, KeysTypedAheadStampTheirQsoWithTheTime) {
    // No pause at all: the keys wait in the queue from the start.
    HarnessScript s;
    s.Keys("QQ2XYZ").Key(9).Keys("25").Key(13);
    auto r = HarnessRun(s, [] {
        KeylogOperatingScreen(2, 1);
        KeylogRunPasses();
    }, At1213());
    EXPECT_EQ(r.File("QQ1ABC.all"), Line("1.8", "  ", "12:13", "QQ2XYZ", "1001", "2005", "2"));
}

TEST(WritelogSession, TimesTypedAndANewTour) {
    // The time editor opens before each entry; the hour carries over from the tour clock.
    HarnessScript s;
    s.Keys("13").Keys("QQ2XYZ").Key(9).Keys("25").Key(13);
    s.Keys("14").Keys("QQ2XYZ").Key(9).Keys("26").Key(13);
    s.Keys("20").Keys("QQ2XYZ").Key(9).Keys("27").Key(13);
    s.Keys("5").Key(13);
    auto r = HarnessRun(s, [] {
        KeylogOperatingScreen(4, 1);
        KeylogRunPasses();
    }, At1213());
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    std::string want = Line("1.8", "  ", "12:13", "QQ2XYZ", "1001", "2005", "2") +
                       Line("1.8", "  ", "12:14", "QQ2XYZ", "1002", "2006", "-") +
                       Line("1.8", "  ", "12:20", "QQ2XYZ", "1003", "2007", "2");
    // Writelog lines carry the writelog mode code's text, SB.
    EXPECT_EQ(r.File("QQ1ABC.all"), want);
    EXPECT_EQ(r.screen.Text(46, 21, 9), " NEW TOUR");
    EXPECT_EQ(r.screen.Text(12, 21, 5), "12:05");
}

TEST(LoggingFailure, ALogThatVanishedIsNotStartedAgainWithoutItsQsos) {
    // A headerless log of the later QSOs alone would lose the earlier ones at the next start: the QSO
    // is kept on standard error as for any disk error, and no new log is begun.
    HarnessScript s;
    s.Idle(100).Keys("QQ2XYZ").Key(9).Keys("25").Key(13).Idle(100);
    auto r = HarnessRun(s, [] {
        KeylogOperatingScreen(2, 1);
        unlink("QQ1ABC.all");
        KeylogRunPasses();
    }, At1213());
    EXPECT_EQ(r.end, EndExited);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.screen.Text(1, 1, 20), "DISK WRITING ERROR 2");
    EXPECT_FALSE(r.Exists("QQ1ABC.all"));
    std::string lost = Line("1.8", "  ", "12:13", "QQ2XYZ", "1001", "2005", "2");
    lost.resize(lost.size() - 2);
    EXPECT_EQ(r.err, "QSO not saved: " + lost + "\n");
}

TEST(LoggingFailure, TheQsoThatMeetsADiskErrorIsNotLost) {
    // The disk fills at the second QSO: before its line, or after 60 of its bytes (a piece the next
    // start would read back as a QSO, doubling the one the message calls not saved). Either way the
    // log keeps the first QSO only and the second goes to standard error.
    for (int partial : {0, 60}) {
        HarnessOptions o = At1213();
        o.faults = {1, 28 /* ENOSPC */, -1, partial};
        HarnessScript s;
        s.Idle(100).Keys("QQ2XYZ").Key(9).Keys("25").Key(13).Idle(100);
        s.Keys("QQ3DEF").Key(9).Keys("1").Key(13).Idle(100);
        auto r = HarnessRun(s, [] {
            KeylogOperatingScreen(2, 1);
            KeylogRunPasses();
        }, o);
        EXPECT_EQ(r.end, EndExited);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(r.screen.Text(1, 1, 19), "DISK WRITING ERROR ");
        EXPECT_EQ(r.File("QQ1ABC.all"), Line("1.8", "  ", "12:13", "QQ2XYZ", "1001", "2005", "2")) << partial;
        std::string lost = Line("1.8", "  ", "12:13", "QQ3DEF", "1002", "1001", "1");
        lost.resize(lost.size() - 2);
        EXPECT_EQ(r.err, "QSO not saved: " + lost + "\n");
    }
}

TEST(DeleteLastQso, TheLogWindowStaysBlueWhereTheRewriteMessageStood) {
    // Alt+Y rewrites the log under a message over columns 3-55 of rows 15-20; those rows, columns 3-4
    // included (which no redraw of the last QSOs covers), are blue again afterwards, in operation and
    // in the writelog time editor.
    const struct {
        const char* what;
        int modeCode;
        HarnessScript keys;
    } cases[] = {
        {"operating", 2, HarnessScript().Keys("QQ2AAA 5").Key(13).Keys("QQ2BBB 5").Key(13).Ext(21).Keys("QQ2")},
        {"writelog time editor", 4,
         HarnessScript().Keys("13QQ2AAA").Key(9).Keys("5").Key(13).Keys("14QQ2BBB").Key(9).Keys("5").Key(13).Ext(21)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        int mode = c.modeCode;
        auto r = HarnessRun(c.keys, [mode] {
            KeylogOperatingScreen(mode, 1);
            KeylogRunPasses();
        }, At1213());
        ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
        EXPECT_NE(r.File("QQ1ABC.all").find("QQ2AAA"), std::string::npos);
        EXPECT_EQ(r.File("QQ1ABC.all").find("QQ2BBB"), std::string::npos);  // the deletion happened
        for (int row = 15; row <= 20; row++)
            for (int col = 3; col <= 55; col++) EXPECT_EQ(r.screen.Attr(col, row) >> 4, 1) << col << "," << row;
    }
}

TEST(OperatingSession, KeysDroppedUnseenGiveUpTheEntryInHand) {
    // "QQ0RE" typed, then "C", Tab and "2" dropped while the terminal was too small, then "5" and
    // Enter seen again: without the rest of its keys the entry is given up, nothing is logged, and
    // the next QSO typed whole (after Alt+W) is logged as typed.
    HarnessScript s;
    s.Idle(100).Keys("QQ0RE").Blind().Idle(100).Snap().Keys("5").Key(13).Idle(100);
    s.Ext(17).Keys("QQ2XYZ").Key(9).Keys("25").Key(13).Idle(100);
    auto r = HarnessRun(s, [] {
        KeylogOperatingScreen(2, 1);
        KeylogRunPasses();
    }, At1213());
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    ASSERT_EQ(r.snaps.size(), 1u);
    EXPECT_EQ(r.snaps[0].Text(21, 21, 13), std::string(13, ' '));  // the call field emptied at once
    EXPECT_EQ(r.File("QQ1ABC.all"), Line("1.8", "  ", "12:13", "QQ2XYZ", "1001", "2005", "2"));
}
