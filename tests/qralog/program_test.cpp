// qralog as a whole: the start-up screens, the operating screen, QSOs and the quit, twice in the
// same directory, so the second run continues the first.
#include <gtest/gtest.h>

#include <string>

#include "qralog/core/program.h"
#include "tests/qralog/support.h"

namespace {

// Types a QSO: the call, Enter (to the exchange), the exchange, Enter (logged).
void TypeQso(HarnessScript& s, const char* call, const char* rcvd) { s.Keys(call).Key(13).Keys(rcvd).Key(13); }

// Runs the whole program.
void WholeProgram() { QralogMain(); }

}  // namespace

TEST(Program, StartUpOperatingQuitAndAContinuedRun) {
    // First run: any key after the memory check, the own call, any key for the missing log, the
    // offered sent number 001; two QSOs; Alt+Q and Y.
    HarnessScript first;
    first.Key(13).Keys("QQ1ABC").Key(13).Key(13).Key(13).Idle(100);
    TypeQso(first, "QQ2XYZ", "5");
    TypeQso(first, "QQ3DEF", "6");
    first.Ext(16).Keys("Y");
    HarnessOptions o;
    o.start = {2026, 12, 23, 12, 10, 0};
    auto r1 = HarnessRun(first, WholeProgram, o);
    ASSERT_EQ(r1.end, EndExited) << r1.err;
    EXPECT_EQ(r1.exitCode, 0);
    std::string log = r1.File("QQ1ABC.all");
    EXPECT_NE(log.find(QralogLine("1.8", "CW", "12:10", "QQ2XYZ", "001", "005", '6')), std::string::npos) << log;
    EXPECT_NE(log.find(QralogLine("1.8", "CW", "12:10", "QQ3DEF", "002", "006", '6')), std::string::npos) << log;

    // Second run two minutes later, in the same quarter hour: the own call and the next sent number
    // come back, and the station worked in this quarter is still a duplicate.
    HarnessScript second;
    second.Key(13).Key(13).Key(13).Idle(100);
    second.Keys("QQ2XYZ").Snap().Key(13).Keys("7").Key(13).Snap();
    second.Ext(16).Keys("Y");
    o.dir = r1.dir;
    o.start = {2026, 12, 23, 12, 12, 0};
    auto r2 = HarnessRun(second, WholeProgram, o);
    ASSERT_EQ(r2.end, EndExited) << r2.err;
    EXPECT_EQ(r2.exitCode, 0);
    ASSERT_EQ(r2.snaps.size(), 2u);
    EXPECT_EQ(r2.snaps[0].Text(48, 21, 6), " DUPE ");
    EXPECT_EQ(r2.snaps[1].Text(29, 5, 11), "   3    12 ");  // the replayed QSOs and the duplicate
    EXPECT_EQ(r2.snaps[1].Text(34, 21, 3), "004");
    log = r2.File("QQ1ABC.all");
    size_t at1 = log.find(QralogLine("1.8", "CW", "12:10", "QQ2XYZ", "001", "005", '6'));
    size_t at2 = log.find(QralogLine("1.8", "CW", "12:10", "QQ3DEF", "002", "006", '6'));
    size_t at3 = log.find(QralogLine("1.8", "CW", "12:12", "QQ2XYZ", "003", "007", '-'));
    ASSERT_NE(at3, std::string::npos) << log;
    EXPECT_LT(at1, at2);
    EXPECT_LT(at2, at3);
}
