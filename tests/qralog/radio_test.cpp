// qralog with a radio: band and mode follow the radio exactly as their keys move them, the band key
// tunes the radio, the frequency shows on the band panel, and each QSO keeps its frequency across a
// restart and the rewrite, while the log itself reads as before.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/headless/headless_rig.h"
#include "platform/rig.h"
#include "platform/screen.h"
#include "qralog/core/clock.h"
#include "qralog/core/state.h"
#include "qralog/files/editor.h"
#include "qralog/files/export.h"
#include "qralog/files/qsofreq.h"
#include "qralog/files/recovery.h"
#include "tests/harness/radio_checks.h"
#include "tests/harness/rigctld.h"
#include "tests/qralog/support.h"

using namespace qra;

// From files_recovery_test.cpp: the station QQ1ABC in CW on band 1, before a start reads its log back.
namespace filestest {
void Station();
}  // namespace filestest

namespace {

enum { AltB = 48, AltM = 50 };

// qralog in CW on band 1 with the stand-in radio following timeline.
void StartWithRadio(const std::vector<HeadlessRigStep>& timeline) {
    HeadlessRigInstall();
    HeadlessRig.timeline = timeline;
    setenv("QRALOG_RIG_MODEL", "2", 1);
    setenv("QRALOG_RIG_PORT", "127.0.0.1:4532", 1);
    QralogOperatingScreen(ModeCw, 1);
}

// A QSO with QQ2XYZ, then QQ2XYZ typed again (a duplicate on the same band).
HarnessScript& LogThenRetype(HarnessScript& s) {
    return s.Idle(300).Keys("QQ2XYZ").Key(9).Keys("5991").Key(13).Idle(300).Keys("QQ2XYZ");
}

}  // namespace

TEST(QralogRadio, BandAndModeFollowTheRadioExactlyAsTheirKeysMoveThem) {
    // The radio moves to 3.5 MHz in LSB and back to 1.8 MHz in CW by itself ...
    HarnessScript dial;
    LogThenRetype(dial).Idle(2000).Snap().Idle(2000).Snap();
    auto byDial = HarnessRun(dial, [] {
        StartWithRadio({{0, RigAnswering, 1835000, RigModeCw},
                        {1000000, RigAnswering, 3525000, RigModeSb},
                        {3000000, RigAnswering, 1835000, RigModeCw}});
        QralogRunPasses();
    });
    // ... or the band and mode keys move the program, and the band key the radio: the first time on
    // 3.5 MHz to its lower edge + 25 kHz, back on 1.8 MHz to where it was.
    HarnessScript keys;
    LogThenRetype(keys).Ext(AltB).Ext(AltM).Idle(2000).Snap().Ext(AltB).Ext(AltM).Idle(2000).Snap();
    auto byKeys = HarnessRun(keys, [] {
        StartWithRadio({{0, RigAnswering, 1835000, RigModeCw}});
        QralogRunPasses();
    });
    ASSERT_NO_FATAL_FAILURE(ExpectSameSnaps(byDial, byKeys, 2));

    const HarnessScreen& on80 = byDial.snaps[0];
    EXPECT_EQ(on80.Text(5, 21, 6), "SB 3.5");
    EXPECT_EQ(on80.Text(25, 10, 14), " 3525.0 kHz   ");
    EXPECT_EQ(on80.Attr(29, 6), 0x71);  // the 3.5 MHz cells are the current band's
    const HarnessScreen& back = byDial.snaps[1];
    EXPECT_EQ(back.Text(5, 21, 6), "CW 1.8");
    EXPECT_EQ(back.Text(25, 10, 14), " 1835.0 kHz   ");
    // Back on the QSO's band the check finds the call in hand a duplicate again; on 3.5 MHz it is not.
    EXPECT_NE(back.Row(21).find("DUPE"), std::string::npos) << back.Dump();
    EXPECT_EQ(on80.Row(21).find("DUPE"), std::string::npos) << on80.Dump();
}

TEST(QralogRadio, OtherBandsModesAndSilenceChangeNothingElse) {
    HarnessScript s;
    s.Idle(500).Snap().Idle(2000).Snap().Idle(2000).Snap().Keys("QQ3ABC").Idle(2000).Snap();
    auto r = HarnessRun(s, [] {
        StartWithRadio({{0, RigAnswering, 3510000, RigModeSb},
                        {1000000, RigAnswering, 7025000, RigModeOther},  // 40 m in FM: not qralog's
                        {3000000, RigNoAnswer, 0, RigModeOther},
                        {5000000, RigAnswering, 1912300, RigModeCw}});
        QralogRunPasses();
    });
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    ASSERT_EQ(r.snaps.size(), 4u);
    const struct {
        const char *entry, *line;
    } want[] = {{"SB 3.5", " 3510.0 kHz   "}, {"SB 3.5", " 7025.0 kHz   "}, {"SB 3.5", "RIG: no answer"},
                {"CW 1.8", " 1912.3 kHz   "}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(r.snaps[i].Text(5, 21, 6), want[i].entry) << i;
        EXPECT_EQ(r.snaps[i].Text(25, 10, 14), want[i].line) << i;
        for (int col = 25; col <= 38; col++) EXPECT_EQ(r.snaps[i].Attr(col, 10), 0x17) << i << "," << col;
    }
    EXPECT_EQ(r.snaps[3].Text(21, 21, 6), "QQ3ABC");  // keys went on while the radio was silent
    EXPECT_EQ(r.snaps[3].Text(24, 11, 9), " QSO-pts:");
}

TEST(QralogRadio, EachQsoKeepsItsFrequencyThroughARestartAndTheRewrite) {
    HarnessScript s;
    s.Idle(500).Keys("QQ2AAA").Key(9).Keys("5991").Key(13).Idle(2000)
        .Keys("QQ2BBB").Key(9).Keys("5992").Key(13).Idle(2000)
        .Keys("QQ2CCC").Key(9).Keys("5993").Key(13).Idle(100);
    auto first = HarnessRun(s, [] {
        StartWithRadio({{0, RigAnswering, 1835500, RigModeCw},
                        {2000000, RigNoAnswer, 0, RigModeOther},
                        {4000000, RigAnswering, 3571200, RigModeCw}});
        QralogRunPasses();
    });
    ASSERT_EQ(first.end, EndOutOfKeys) << first.err;
    std::string frq = first.File("QQ1ABC.frq");
    EXPECT_EQ(FrqFrequencies(frq), (std::vector<unsigned long long>{1835500, 0, 3571200})) << frq;
    std::string log = first.File("QQ1ABC.all");
    EXPECT_EQ(log.find("1835"), std::string::npos);

    HarnessOptions again;
    again.dir = first.dir;
    auto second = HarnessRun(HarnessScript(), [] {
        unsetenv("QRALOG_RIG_MODEL");
        filestest::Station();
        RecoverQraLog();
        std::string out;
        for (int i = 1; i <= QraLogTable.count; i++) out += std::to_string(QsoFrequencyHz(i)) + " ";
        memcpy(QraLogTable.entries[1]->text + 19, "QQ2AAB", 6);  // the editor's correction of a call
        memcpy(QraLogTable.entries[3]->text + 9, "1.8", 3);      // and of a band
        RewriteQraLog();
        for (int i = 1; i <= QraLogTable.count; i++) out += std::to_string(QsoFrequencyHz(i)) + " ";
        // The exports read the rewritten log back and take the same frequencies.
        const char* name;
        ReadLogForExport(&name);
        out += "|";
        for (int i = 0; i < QraExport.count; i++) out += " " + std::to_string(QraExport.qsos[i].frequencyHz);
        fprintf(stderr, "frequencies %s\n", out.c_str());
    }, again);
    ASSERT_EQ(second.end, EndReturned) << second.err;
    EXPECT_NE(second.err.find("frequencies 1835500 0 3571200 1835500 0 0 | 1835500 0 0\n"), std::string::npos)
        << second.err;
    EXPECT_NE(second.File("QQ1ABC.all").find("QQ2AAB"), std::string::npos);
    EXPECT_EQ(second.File("QQ1ABC.frq"), frq);
}
