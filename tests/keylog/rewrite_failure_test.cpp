// A rewrite of the log that cannot be written (a full disk, a read-only folder) does not end keylog:
// the log on disk stays whole, memory and the totals are read back from it, one line names the file
// and the reason, and the operator goes on, and may try again.
#include <errno.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/filefault.h"
#include "tests/keylog/support.h"

namespace {

enum { AltE = 18, AltQ = 16, AltY = 21 };

// Three QSOs logged in SB from 12:13.
HarnessScript ThreeQsos() {
    HarnessScript s;
    s.Idle(100).Keys("QQ2AAA").Key(9).Keys("25").Key(13).Idle(100);
    s.Keys("QQ2BBB").Key(9).Keys("26").Key(13).Idle(100);
    s.Keys("QQ2CCC").Key(9).Keys("27").Key(13).Idle(100);
    return s;
}

// The options of a session at 12:13 on December 23.
HarnessOptions At1213() {
    HarnessOptions o;
    o.start = {2026, 12, 23, 12, 13, 0};
    return o;
}

// Runs keylog on the operating screen in SB with the script.
HarnessResult Operate(const HarnessScript& s, const HarnessOptions& o) {
    return HarnessRun(s, [] {
        KeylogOperatingScreen(2, 1);
        KeylogRunPasses();
    }, o);
}

// What the rewrite meets, and where: the new log's creation (a read-only folder) or its first write
// (a full disk, seen when the held-back lines go out at the commit).
// Alt+Y first keeps the QSO's line in the new QQ1ABC.del (its creation, write, sync and close, and the
// folder's sync): the rewrite's own operations follow these.
const int KeepDeletedOps = 7;

struct RewriteFault {
    const char* name;
    int error;
    int afterOps;  // the failing operation, counted from the last one before the key that rewrites
    int kind;      // the FileOpKind it must be
    const char* line;
};
const RewriteFault Faults[] = {
    {"read-only folder", EACCES, 1, FileOpOpen, " QQ1ABC.all unchanged: Permission denied. Any key"},
    {"full disk", ENOSPC, 2, FileOpWrite, " QQ1ABC.all unchanged: No space left on device. An"},
};

TEST(RewriteFailure, AltYOnAFullDiskOrAReadOnlyFolderKeepsTheLogAndGoesOn) {
    HarnessResult before = Operate(ThreeQsos(), At1213());
    ASSERT_EQ(before.end, EndOutOfKeys) << before.err;
    const std::string log = before.File("QQ1ABC.all");
    for (auto& f : Faults) {
        SCOPED_TRACE(f.name);
        // Alt+Y fails: the line, a key; a fourth QSO; Alt+Y again, which works; the quit.
        HarnessScript s = ThreeQsos();
        s.Ext(AltY).Idle(100).Snap().Key(' ').Idle(100).Snap();
        s.Keys("QQ2DDD").Key(9).Keys("28").Key(13).Idle(100).Snap();
        s.Ext(AltY).Idle(100).Snap().Ext(AltQ).Key('Y').Key('N');
        HarnessOptions o = At1213();
        o.fail = {before.fileOps + KeepDeletedOps + f.afterOps, f.error, 0, -1};
        HarnessResult r = Operate(s, o);
        ASSERT_EQ(r.end, EndExited) << r.err;
        EXPECT_EQ(r.failedKind, f.kind);
        ASSERT_EQ(r.snaps.size(), 4u);
        EXPECT_EQ(r.snaps[0].Text(5, 20, 50), (std::string(f.line) + std::string(50, ' ')).substr(0, 50)) << r.snaps[0].Dump();
        // Memory is the log on disk: three QSOs in the score table and the last QSOs, QQ2CCC last.
        EXPECT_EQ(r.snaps[1].Text(24, 12, 15), " Sum:   3     6") << r.snaps[1].Dump();
        EXPECT_NE(r.snaps[1].Row(20).find("QQ2CCC"), std::string::npos) << r.snaps[1].Dump();
        // The next QSO is logged after the three, the sent number going on from them.
        EXPECT_NE(r.snaps[2].Row(20).find("QQ2DDD       1004  2008"), std::string::npos) << r.snaps[2].Dump();
        EXPECT_EQ(r.snaps[2].Text(24, 12, 15), " Sum:   4     8") << r.snaps[2].Dump();
        // Tried again, the deletion works.
        EXPECT_EQ(r.snaps[3].Text(24, 12, 15), " Sum:   3     6") << r.snaps[3].Dump();
        std::string end = r.File("QQ1ABC.all");
        EXPECT_NE(end.find("QQ2CCC"), std::string::npos);
        EXPECT_EQ(end.find("QQ2DDD"), std::string::npos);
        // The exit names the rewrite that failed: the change asked for then was lost.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("not written: QQ1ABC.all (" + std::string(strerror(f.error)) + ")"), std::string::npos)
            << r.err;
    }
    // Without a second try the log on disk stays exactly as it was.
    HarnessScript s = ThreeQsos();
    s.Ext(AltY).Idle(100).Key(' ').Idle(100);
    HarnessOptions o = At1213();
    o.fail = {before.fileOps + KeepDeletedOps + 1, EACCES, 0, -1};
    HarnessResult r = Operate(s, o);
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    EXPECT_EQ(r.failedKind, FileOpOpen);
    EXPECT_EQ(r.File("QQ1ABC.all"), log);
}

TEST(RewriteFailure, AnEditThatCannotBeWrittenIsGivenUpAndTheLogStaysWhole) {
    // Alt+E, the last QSO's exchange made 2009, Enter: the rewrite fails; the log and memory keep 2007.
    HarnessResult before = Operate(ThreeQsos(), At1213());
    ASSERT_EQ(before.end, EndOutOfKeys) << before.err;
    for (auto& f : Faults) {
        SCOPED_TRACE(f.name);
        HarnessScript s = ThreeQsos();
        s.Ext(AltE).Key(8).Keys("9").Key(13).Idle(100).Snap().Key(' ').Idle(100).Snap();
        HarnessOptions o = At1213();
        o.fail = {before.fileOps + f.afterOps, f.error, 0, -1};
        HarnessResult r = Operate(s, o);
        ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
        EXPECT_EQ(r.failedKind, f.kind);
        ASSERT_EQ(r.snaps.size(), 2u);
        EXPECT_EQ(r.snaps[0].Text(5, 20, 50), (std::string(f.line) + std::string(50, ' ')).substr(0, 50)) << r.snaps[0].Dump();
        EXPECT_NE(r.snaps[1].Row(20).find("QQ2CCC       1003  2007"), std::string::npos) << r.snaps[1].Dump();
        EXPECT_EQ(r.File("QQ1ABC.all"), before.File("QQ1ABC.all"));
        EXPECT_EQ(r.snaps[1].Text(24, 12, 15), " Sum:   3     6") << r.snaps[1].Dump();
    }
}

}  // namespace
