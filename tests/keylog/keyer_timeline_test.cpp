// The keyer's timeline on the virtual clock: each character handed to the keying executor whole and
// ahead of its first edge, the same keying whatever the lead, speed steps from the next space on, and
// the clock kept running while a long character is keyed.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "keylog/core/state.h"
#include "keylog/keyer/engine.h"
#include "keylog/keyer/keyer.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/headless/headless.h"
#include "tests/keylog/keyer_support.h"

namespace {

// One hand-over to the executor: when it came, the instant of its first edge, how many edges.
struct Handover {
    uint64_t atUs, firstUs;
    int count;
};
std::vector<Handover> Handovers;

// The headless executor, with each hand-over noted.
void NotePlan(const PortEdge* edges, int count) {
    Handovers.push_back({Headless.nowUs, edges[0].atUs, count});
    HeadlessPortPlan(edges, count);
}

}  // namespace

TEST(KeyerTimeline, EachCharacterIsHandedOverWholeAheadOfItsFirstEdge) {
    // With a lead of 0, 7 and 30 ms the message keys the same; every character's edges (two a element)
    // reach the executor the lead before the first of them, less a fortieth (the program wakes just
    // off the keying's own instants). The first character cannot be planned before its message
    // begins: at most the 25 ms of the transmitter's lead ahead.
    const char* text = "CQ TEST 5NN";
    std::string first;
    for (int leadMs : {0, 7, 30}) {
        static int lead;
        lead = leadMs;
        static const char* message;
        message = text;
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            KeyerScreen(2);
            Platform.planLeadUs = (uint64_t)lead * 1000;
            Platform.portPlan = NotePlan;
            Handovers.clear();
            SendMessage(message);
            std::string out;
            for (auto& h : Handovers)
                if (h.count > 1) out += std::to_string(h.count) + "@" + std::to_string(h.firstUs - h.atUs) + " ";
            fprintf(stderr, "%s", out.c_str());
        });
        ASSERT_EQ(r.end, EndReturned) << leadMs << r.err;
        std::string timeline = KeyerTimeline(r.port);
        if (first.empty()) first = timeline;
        EXPECT_EQ(timeline, first) << leadMs;
        EXPECT_EQ(KeyerMorse(r.port, 40), text) << leadMs;
        int aheadUs = leadMs * 1000 - leadMs * 1000 / 40;
        std::string l = std::to_string(aheadUs);
        // C Q, T E S T, 5 N N: the elements of each, 2 edges apiece.
        std::string l1 = std::to_string(aheadUs < 25000 ? aheadUs : 25000);
        EXPECT_EQ(r.err, "8@" + l1 + " 8@" + l + " 2@" + l + " 2@" + l + " 6@" + l + " 2@" + l + " 10@" + l + " 4@" + l +
                             " 4@" + l + " ")
            << leadMs;
    }
}

TEST(KeyerTimeline, ATypedCharacterIsHandedOverAsFarAheadAsARunningTextsAre) {
    // The keyboard sender: E typed at once, T typed after a second with nothing keyed, then N right
    // behind it. Each character's edges reach the executor the lead (less a fortieth) ahead of the
    // first, so its sidetone can sound on them; N follows T on its own deadline (two units less
    // 10 ms after T's last gap), not later.
    for (int leadMs : {0, 20}) {
        static int lead;
        lead = leadMs;
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            KeyerScreen(2);
            Platform.planLeadUs = (uint64_t)lead * 1000;
            Platform.portPlan = NotePlan;
            Handovers.clear();
            KeyChar('E');
            ClockWaitInputUntilUs(ClockUs() + 1000000);
            KeyChar('T');
            KeyChar('N');
            std::string out;
            for (auto& h : Handovers)
                if (h.count > 1) out += std::to_string(h.firstUs - h.atUs) + " ";
            fprintf(stderr, "%s", out.c_str());
        });
        ASSERT_EQ(r.end, EndReturned) << leadMs << r.err;
        std::string l = std::to_string(leadMs * 1000 - leadMs * 1000 / 40);
        EXPECT_EQ(r.err, l + " " + l + " " + l + " ") << leadMs;
        // T (one dash), its gap, then N's dash and dot at 40 ms a unit, whatever the lead.
        std::string timeline = KeyerTimeline(r.port);
        size_t t = timeline.find("d115");
        ASSERT_NE(t, std::string::npos) << timeline;
        EXPECT_EQ(timeline.substr(t, 22), "d115 u107 d115 u37 d35") << leadMs << " " << timeline;
    }
}

TEST(KeyerTimeline, ASpeedStepInACharacterActsFromItsCharacterSpace) {
    // Up or Down read at the end of A's dot: the dash after it keeps the unit the letter began with,
    // its character space and the E after it go at the new unit.
    const struct {
        int scan;
        const char* timeline;
    } cases[] = {
        {SUp, "u25 d40 u40 d120 u111 d37 u111 i"},
        {SDown, "u25 d40 u40 d120 u135 d45 u135 i"},
    };
    for (auto& c : cases) {
        HarnessResult r = HarnessRun(HarnessScript().Ext(c.scan), [] {
            KeyerScreen(2);
            SendMessage("AE");
        });
        ASSERT_EQ(r.end, EndReturned) << r.err;
        EXPECT_EQ(KeyerTimeline(r.port), c.timeline) << c.scan;
    }
}

TEST(KeyerTimeline, TheClockRunsWhileALongCharacterIsKeyed) {
    // At 6 WpM a zero keys for three seconds; a snapshot 1.5 s into it shows the second it was taken in.
    HarnessResult r = HarnessRun(HarnessScript().Idle(1500).Snap(), [] {
        KeyerScreen(2, 22);
        SendMessage("0");
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    ASSERT_EQ(r.snaps.size(), 1u);
    EXPECT_EQ(r.snaps[0].Text(12, 21, 8), "12:00:01");
}
