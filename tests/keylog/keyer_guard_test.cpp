// The keyer when the keying port's guard is lost: no sending key keys anything, the keyer's row says
// why, and a message being keyed stops; with the guard in place the same keys key as always.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keylog/keyer/keyer.h"
#include "platform/port.h"
#include "tests/keylog/keyer_support.h"

namespace {

const std::vector<std::string> Messages = {"F1:  CQ", "F2:  NR", "F3:  TU", "F4:  DE", "F5:  STN",
                                           "F6:  CL?", "F7:  NR?", "F8:  BFR", "F9:  K", "F10: E"};

// Whether the runs below lose the guard before the first key.
bool GuardGone;

// A CW operating screen with COM1, the guard lost or not, then the main loop.
[[noreturn]] void OperateWithGuard() {
    KeyerScreen(2);
    LoadTexts();
    if (GuardGone) PortNoteGuardLost();
    KeylogRunPasses();
}

// The run of a script with the guard lost or not.
HarnessResult Operate(const HarnessScript& s, bool lost) {
    GuardGone = lost;
    return HarnessRun(s, [] { OperateWithGuard(); }, WithTexts(Messages));
}

}  // namespace

TEST(KeyerGuard, ALostGuardKeysNothingAndSaysSo) {
    const struct {
        const char* name;
        HarnessScript keys;
        int downs;  // the key-downs with the guard in place
    } cases[] = {
        {"F1", HarnessScript().Ext(SF1), 8},                                    // CQ: -.-. --.-
        {"F2", HarnessScript().Ext(SF2), 5},                                    // NR: -. .-.
        {"the keyboard sender", HarnessScript().Ext(SAltK).Keys("T").Key(KEsc), 1},
        {"the auto-sender", HarnessScript().Ext(SF10).Idle(300).Key('A'), 1},  // E, then the pause
    };
    for (auto& c : cases) {
        HarnessResult kept = Operate(c.keys, false);
        ASSERT_EQ(kept.end, EndOutOfKeys) << c.name << kept.err;
        EXPECT_EQ(KeyerWrites(kept.port, 3), c.downs) << c.name;
        EXPECT_EQ(kept.screen.Text(58, 21, 18), std::string(18, ' ')) << c.name;

        HarnessResult lost = Operate(c.keys, true);
        ASSERT_EQ(lost.end, EndOutOfKeys) << c.name << lost.err;
        EXPECT_EQ(KeyerWrites(lost.port, 3), 0) << c.name;
        EXPECT_EQ(KeyerWrites(lost.port, 2), 0) << c.name;
        EXPECT_EQ(lost.screen.Text(58, 21, 18), " KEYER GUARD LOST ") << c.name;
    }
}
