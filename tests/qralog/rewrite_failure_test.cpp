// A rewrite of the log after the editor that cannot be written (a full disk, a read-only folder) does
// not end qralog: the log on disk stays whole, memory and the totals are read back from it, one line
// names the file and the reason, and the operator goes on.
#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "platform/filefault.h"
#include "tests/qralog/support.h"

namespace {

enum { AltE = 18, AltQ = 16 };

// Three QSOs logged in CW from 12:10.
HarnessScript ThreeQsos() {
    HarnessScript s;
    s.Idle(100);
    for (const char* call : {"QQ2AA", "QQ2AB", "QQ2AC"}) s.Keys(call).Key(13).Keys("5").Key(13).Idle(100);
    return s;
}

// qralog on its operating screen with the script, at 12:10.
HarnessResult Operate(const HarnessScript& s, const FileFailPlan& fail = {0, 0, 0, -1}) {
    HarnessOptions o;
    o.start = {2026, 12, 23, 12, 10, 0};
    o.fail = fail;
    return HarnessRun(s, [] {
        QralogOperatingScreen(1, 1);
        QralogRunPasses();
    }, o);
}

TEST(RewriteFailure, AnEditThatCannotBeWrittenIsGivenUpAndTheLogStaysWhole) {
    HarnessResult before = Operate(ThreeQsos());
    ASSERT_EQ(before.end, EndOutOfKeys) << before.err;
    const std::string log = before.File("QQ1ABC.all");
    ASSERT_NE(log.find("QQ2AC"), std::string::npos);
    const struct {
        const char* name;
        int error, afterOps, kind;
    } faults[] = {{"read-only folder", EACCES, 1, FileOpOpen}, {"full disk", ENOSPC, 2, FileOpWrite}};
    for (auto& f : faults) {
        SCOPED_TRACE(f.name);
        if (&f == faults) {  // without a fault the same keys make the edit
            HarnessScript edit = ThreeQsos();
            edit.Ext(AltE);
            for (int i = 0; i < 7; i++) edit.Key(8);
            edit.Keys("009").Key(13).Idle(100);
            HarnessResult plain = Operate(edit);
            ASSERT_EQ(plain.end, EndOutOfKeys) << plain.err;
            EXPECT_NE(plain.File("QQ1ABC.all").find("QQ2AC        599 003 599 009"), std::string::npos)
                << plain.File("QQ1ABC.all");
        }
        // Alt+E: the last QSO's received number made 009, Enter; the line, a key; a fourth QSO; the quit.
        HarnessScript s = ThreeQsos();
        s.Ext(AltE);
        for (int i = 0; i < 7; i++) s.Key(8);
        s.Keys("009").Key(13);
        s.Idle(100).Snap().Key(' ').Idle(100).Snap();
        s.Keys("QQ2AD").Key(13).Keys("5").Key(13).Idle(100).Snap().Ext(AltQ).Key('Y');
        HarnessResult r = Operate(s, {before.fileOps + f.afterOps, f.error, 0, -1});
        ASSERT_EQ(r.end, EndExited) << r.err << r.screen.Dump();
        EXPECT_EQ(r.failedKind, f.kind);
        ASSERT_EQ(r.snaps.size(), 3u);
        std::string line = " QQ1ABC.all unchanged: " + std::string(strerror(f.error)) + ". Any key";
        EXPECT_EQ(r.snaps[0].Text(5, 20, 50), (line + std::string(50, ' ')).substr(0, 50)) << r.snaps[0].Dump();
        // Memory is the log on disk again: QQ2AC with 005, not the edit, and the next QSO goes on after it.
        EXPECT_EQ(r.snaps[1].Dump().find("009"), std::string::npos) << r.snaps[1].Dump();
        EXPECT_NE(r.snaps[1].Dump().find("QQ2AC        003  005"), std::string::npos) << r.snaps[1].Dump();
        EXPECT_NE(r.snaps[2].Dump().find("QQ2AD        004"), std::string::npos) << r.snaps[2].Dump();
        std::string end = r.File("QQ1ABC.all");
        EXPECT_EQ(end.compare(0, log.size(), log), 0) << end;  // the three lines stand as they were
        EXPECT_NE(end.find("QQ2AD"), std::string::npos);
        EXPECT_EQ(end.find("009"), std::string::npos);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("not written: QQ1ABC.all (" + std::string(strerror(f.error)) + ")"), std::string::npos)
            << r.err;
    }
}

}  // namespace
