// Whole operating sessions: QSOs on both bands in CW and SB across a quarter hour, checked against
// hand-worked log lines, points, totals, tours, last QSOs and the rate meter; and the disk failing.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <string>

#include "platform/files.h"
#include "qralog/core/logging.h"
#include "qralog/core/state.h"
#include "tests/qralog/support.h"

using namespace qra;

namespace {

// Types a QSO: the call, Enter (to the exchange), the exchange, Enter (logged).
void TypeQso(HarnessScript& s, const char* call, const char* rcvd) { s.Keys(call).Key(13).Keys(rcvd).Key(13); }

// The header block of a new log file.
const char Header[] =
    "Contest: YAROSLAV  OPEN  CHAMPIONSHIP\r\n"
    "Station: QQ1ABC\r\n"
    "LOG for ALL BANDs\r\n"
    "____________________________________________________________________\r\n"
    "\r\n"
    "DATE         BAND MODE UT    STN          SENT     RCVD        QSO\r\n"
    "                                                               pts\r\n"
    "____________________________________________________________________\r\n"
    "\r\n";

// The options of a session starting at 12:10:00 on December 23.
HarnessOptions At1210() {
    HarnessOptions o;
    o.start = {2026, 12, 23, 12, 10, 0};
    return o;
}

}  // namespace

TEST(OperatingSession, BothBandsBothModesAcrossAQuarterHour) {
    HarnessScript s;
    s.Idle(100);
    TypeQso(s, "QQ2XYZ", "5");      // 1.8 CW: new station, 10 QRA + 6
    TypeQso(s, "QQ3MAB", "12/4");   // "3M": 20 QRA + 6
    s.Ext(50);                      // Alt+M: SB
    s.Keys("QQ2XYZ").Snap().Key(13).Keys("7").Key(13);  // the same band and tour: a duplicate, "-"
    s.Ext(48);                      // Alt+B: 3.5
    TypeQso(s, "QQ2XYZ", "8");      // the other band: 3, no QRA
    TypeQso(s, "QQ1ABCDE3M", "?");  // "3M" past the 8th character: 10 QRA + 3
    s.Idle(5 * 60 * 1000).Snap();   // 12:15: tour 2
    TypeQso(s, "QQ2XYZ", "9");      // worked again in the new tour: 3
    s.Ext(104).Ext(94);             // Alt+F1: 1.8; Ctrl+F1: CW
    TypeQso(s, "QQ3MAB", "1");      // 6
    TypeQso(s, "QQ1ABCDEFG", "12345678");  // the same station as QQ1ABCDE3M (first 8): 6, an 8th digit refused
    auto r = HarnessRun(s, [] {
        QralogOperatingScreen(1, 1);
        WriteQraLogHeader();
        FileCommit(&QraLogFile.out);
        QralogRunPasses();
    }, At1210());
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    ASSERT_EQ(r.snaps.size(), 2u);

    EXPECT_EQ(r.File("QQ1ABC.all"), Header + QralogLine("1.8", "CW", "12:10", "QQ2XYZ", "001", "005", '6') +
                                        QralogLine("1.8", "CW", "12:10", "QQ3MAB", "002", "012/4", '6') +
                                        QralogLine("1.8", "SB", "12:10", "QQ2XYZ", "003", "007", '-') +
                                        QralogLine("3.5", "SB", "12:10", "QQ2XYZ", "004", "008", '3') +
                                        QralogLine("3.5", "SB", "12:10", "QQ1ABCDE3M", "005", "?", '3') +
                                        QralogLine("3.5", "SB", "12:15", "QQ2XYZ", "006", "009", '3') +
                                        QralogLine("1.8", "CW", "12:15", "QQ3MAB", "007", "001", '6') +
                                        QralogLine("1.8", "CW", "12:15", "QQ1ABCDEFG", "008", "1234567", '6'));

    // While the duplicate was typed: the station in light red, its earlier QSO and " DUPE ".
    const HarnessScreen& dupe = r.snaps[0];
    EXPECT_EQ(dupe.Text(59, 2, 8), "QQ2XYZ  ");
    EXPECT_EQ(dupe.Attr(59, 2), 0x1C);
    EXPECT_EQ(QralogReadable(dupe.Text(58, 4, 23)), "1.8 12:10  001  005");
    EXPECT_EQ(dupe.Text(48, 21, 6), " DUPE ");
    EXPECT_EQ(dupe.Text(4, 21, 8), " SB 1.8 ");

    // At 12:15: " TOUR", tour 1 closed with 5 QSOs and 16+26+0+3+13 = 58 points; 5 QSOs of 12:10 are 30
    // an hour: one full block and a half block above it in the column of minutes 10-19.
    const HarnessScreen& quarter = r.snaps[1];
    EXPECT_EQ(quarter.Text(49, 21, 5), " TOUR");
    EXPECT_EQ(quarter.Text(12, 21, 8), "12:15:00");
    EXPECT_EQ(quarter.Text(41, 4, 12), " 1    5   58");
    EXPECT_EQ(quarter.Text(17, 2, 4), "  30");
    QralogExpectArea(quarter, 7, 2, 9, {"", "▄▄", "██"});

    // At the end. Band 1.8: QSOs 1, 2, 3, 7, 8 with 6+6+0+6+6 = 24 QSO points, 10+20 QRA points;
    // band 3.5: QSOs 4, 5, 6 with 9 QSO points, 10 QRA points. 33 + 40 = 73.
    const HarnessScreen& end = r.screen;
    QralogExpectArea(end, 23, 32, 3, {
        "║     QSOs   QSO ║Typ QSOs Pts │",
        "║            pts ║ 1    5   58 │",
        "║ 1.8    5    24 ║ 2    3   15 │",
        "║ 3.5    3     9 ║ 3           │",
    });
    EXPECT_EQ(end.Attr(29, 5), 0x71);  // 1.8 is current again
    EXPECT_EQ(end.Attr(29, 6), 0x17);
    QralogExpectArea(end, 23, 32, 11, {
        "║ QSO-pts:    33 ║ 8           │",
        "║ QRA-pts:    40 ║ Total:   73 │",
    });
    // The six newest QSOs: mode, band, time, call, sent, received, points.
    QralogExpectArea(end, 5, 50, 15, {
        "SB 1.8 12:10    QQ2XYZ       003  007       -",
        "SB 3.5 12:10    QQ2XYZ       004  008       3",
        "SB 3.5 12:10    QQ1ABCDE3M   005  ?         3",
        "SB 3.5 12:15    QQ2XYZ       006  009       3",
        "CW 1.8 12:15    QQ3MAB       007  001       6",
        "CW 1.8 12:15    QQ1ABCDEFG   008  1234567   6",
    });
    // The entry line is ready for the next QSO with sent number 009, " TOUR" taken down.
    EXPECT_EQ(QralogReadable(end.Text(4, 21, 52)), " CW 1.8 12:15:00              009");
    EXPECT_EQ(end.cursorCol, 21);
}

TEST(OperatingSession, AQsoThatMeetsADiskErrorIsNotLost) {
    // The first QSO reaches the disk; the disk is full at the second, before its line or after 66 of
    // its bytes (a piece the next start would read back): the log keeps the first QSO only.
    for (int partial : {0, 66}) {
        HarnessOptions o = At1210();
        o.faults = {1, ENOSPC, -1, partial};
        HarnessScript s;
        s.Idle(100);
        TypeQso(s, "QQ2XYZ", "5");
        TypeQso(s, "QQ3DEF", "6");
        auto r = HarnessRun(s, [] {
            QralogOperatingScreen(1, 1);
            QralogRunPasses();
        }, o);
        ASSERT_EQ(r.end, EndExited);
        EXPECT_EQ(r.exitCode, 1);  // a failure, not an orderly end
        EXPECT_EQ(r.screen.Row(1).substr(0, 21), "DISK WRITING ERROR 28");
        EXPECT_GE(r.endUs, 3000u * 1000u);  // the message stood for 3000 ms
        EXPECT_EQ(r.File("QQ1ABC.all"), QralogLine("1.8", "CW", "12:10", "QQ2XYZ", "001", "005", '6')) << partial;
        std::string lost = QralogLine("1.8", "CW", "12:10", "QQ3DEF", "002", "006", '6');
        lost.resize(lost.size() - 2);
        EXPECT_EQ(r.err, "QSO not saved: " + lost + "\n");
    }
}

TEST(OperatingSession, ALogFileThatCannotBeOpenedKeepsTheQsoOnStandardError) {
    // After one QSO the log is replaced by a directory, or vanishes; the duplicate typed next cannot be
    // appended (a new log of the later QSOs alone would lose the earlier ones at the next start).
    const struct {
        const char* name;
        bool directory;
        const char* message;
    } cases[] = {
        {"a directory in its place", true, "DISK WRITING ERROR 21"},  // EISDIR
        {"the log gone", false, "DISK WRITING ERROR 2 "},             // ENOENT
    };
    for (auto& c : cases) {
        static bool directory;
        directory = c.directory;
        HarnessScript s;
        s.Idle(100);
        TypeQso(s, "QQ2XYZ", "6");
        auto r = HarnessRun(s, [] {
            QralogOperatingScreen(1, 1);
            QralogLogDirect("QQ2XYZ", "5");
            rename("QQ1ABC.all", "kept.all");
            if (directory) mkdir("QQ1ABC.all", 0755);
            QraLoop.request = RequestLog;
            QralogRunPasses();
        }, At1210());
        ASSERT_EQ(r.end, EndExited) << c.name;
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_EQ(r.screen.Row(1).substr(0, 21), c.message) << c.name;
        EXPECT_EQ(r.File("kept.all"), QralogLine("1.8", "CW", "12:10", "QQ2XYZ", "001", "005", '6')) << c.name;
        if (!c.directory) {
            EXPECT_FALSE(r.Exists("QQ1ABC.all")) << c.name;
        }
        std::string lost = QralogLine("1.8", "CW", "12:10", "QQ2XYZ", "002", "006", '-');
        lost.resize(lost.size() - 2);
        EXPECT_EQ(r.err, "QSO not saved: " + lost + "\n") << c.name;
    }
}

TEST(OperatingSession, AFullMemoryLogStillScoresAndWritesEveryQso) {
    HarnessScript s;
    s.Idle(100);
    TypeQso(s, "QQ2AA", "1");
    TypeQso(s, "QQ2AB", "2");
    TypeQso(s, "QQ2AC", "3");
    auto r = HarnessRun(s, [] {
        QralogOperatingScreen(2, 1);
        QraLogTable.limit = 2;
        QralogRunPasses();
    }, At1210());
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    EXPECT_EQ(r.File("QQ1ABC.all"), QralogLine("1.8", "SB", "12:10", "QQ2AA", "001", "001", '3') +
                                        QralogLine("1.8", "SB", "12:10", "QQ2AB", "002", "002", '3') +
                                        QralogLine("1.8", "SB", "12:10", "QQ2AC", "003", "003", '3'));
    EXPECT_EQ(r.screen.Text(29, 5, 11), "   3     9 ");
    EXPECT_EQ(r.screen.Text(49, 12, 4), "  39");
    // Only the two kept in memory are listed.
    QralogExpectArea(r.screen, 5, 50, 18, {
        "",
        "SB 1.8 12:10    QQ2AA        001  001       3",
        "SB 1.8 12:10    QQ2AB        002  002       3",
    });
}

TEST(OperatingSession, KeysDroppedUnseenGiveUpTheEntryInHand) {
    // "QQ2X" typed, then "YZ", Enter and "5" dropped while the terminal was too small, then "99" and
    // Enter seen again: the entry is given up whole, so no "QQ2X" with the exchange 99 is logged.
    HarnessScript s;
    s.Idle(100).Keys("QQ2X").Blind().Idle(100).Snap().Key(13).Keys("99").Key(13).Idle(100).Ext(17);
    TypeQso(s, "QQ3MAB", "12");
    auto r = HarnessRun(s, [] {
        QralogOperatingScreen(1, 1);
        QralogRunPasses();
    }, At1210());
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    ASSERT_EQ(r.snaps.size(), 1u);
    EXPECT_EQ(r.snaps[0].Text(21, 21, 12), std::string(12, ' '));  // the call field emptied at once
    std::string log = r.File("QQ1ABC.all");
    EXPECT_EQ(log.find("QQ2X"), std::string::npos) << log;
    EXPECT_NE(log.find("QQ3MAB"), std::string::npos) << log;
    EXPECT_EQ(HarnessLines(log).size(), 1u) << log;
}
