// The idle waits: an idle program wakes at the turns of the wall-clock second, never later than
// steps of the tick would show the new second.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "platform/clock.h"
#include "tests/harness/harness.h"

namespace {

// Idle waits of a 40 ms tick from the start for totalMs, as "wait@second" items; a gap of gapMs
// without a look (the operator typing) after the first gapAtMs.
std::string IdleWaits(int totalMs, int gapAtMs, int gapMs) {
    static int total, gapAt, gap;
    total = totalMs, gapAt = gapAtMs, gap = gapMs;
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        bool gapped = false;
        while (ClockMs() < (uint64_t)total) {
            if (!gapped && gap > 0 && ClockMs() >= (uint64_t)gapAt) {
                gapped = true;
                ClockWait(gap);
            }
            WallTime t;
            ClockNow(&t);
            int wait = ClockIdleWaitMs(40);
            fprintf(stderr, "%d@%d ", wait, t.second);
            ClockWait(wait);
        }
    });
    EXPECT_EQ(r.end, EndReturned) << r.err;
    return r.err;
}

// n items of one wait at one second.
std::string Same(int n, int wait, int second) {
    std::string out;
    for (int i = 0; i < n; i++) out += std::to_string(wait) + "@" + std::to_string(second) + " ";
    return out;
}

}  // namespace

TEST(ClockIdle, StepsUntilATurnIsSeenThenOnceASecond) {
    // The clock starts at 12:00:00.000: 40 ms steps until the turn at 1000 ms, then one wait a second,
    // each ending on the turn it waits for.
    EXPECT_EQ(IdleWaits(4000, 0, 0), Same(25, 40, 0) + "1000@1 1000@2 1000@3 ");
}

TEST(ClockIdle, ALongGapWithoutALookStepsAgainUntilTheNextTurn) {
    // The look due at 2000 ms comes at 3020 ms: the turn to 3 was not seen, so steps again until the
    // turn to 4 is seen (at 4020 ms), then one wait a second.
    EXPECT_EQ(IdleWaits(5000, 1500, 1020), Same(25, 40, 0) + "1000@1 " + Same(25, 40, 3) + "1000@4 ");
}
