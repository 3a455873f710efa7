// No sequence of keys may crash keylog: random keys through the whole program, from its
// start-up screens on, with fixed seeds so a failure can be replayed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "keylog/core/program.h"
#include "keylog/core/state.h"
#include "tests/harness/harness.h"

namespace {

// Extended keys that do something somewhere, with the exits (Alt+Q, Alt+X) left out so runs last.
const int Scans[] = {15,  17,  18,  19,  20,  21,  23,  31,  32,  35,  37,  46,  47,  48,  49,  59,  60,
                     61,  62,  63,  64,  65,  66,  67,  68,  71,  72,  73,  75,  77,  79,  80,  81,  82,
                     83,  104, 105, 112, 113, 115, 116, 117, 118, 119, 129, 132, 133, 134, 146, 153, 161, 162};

// A random run of keys: call-sign characters, digits, editing and logging keys, extended keys, odd bytes.
HarnessScript RandomKeys(unsigned seed, int count) {
    HarnessScript s;
    srand(seed);
    const char* typed = "QWERTYUIOPASDFGHJKLZXCVBNM0123456789/?";
    const int plain[] = {8, 9, 10, 13, 13, 13, 19, 20, 23, 25, 27, 32, 34, 39, 42, 43, 44, 45, 61, 92, 95, 124};
    for (int i = 0; i < count; i++) {
        int kind = rand() % 10;
        if (kind < 4) s.Key(typed[rand() % 38]);
        else if (kind < 6) s.Key(plain[rand() % (int)(sizeof plain / sizeof plain[0])]);
        else if (kind < 9) s.Ext(Scans[rand() % (int)(sizeof Scans / sizeof Scans[0])]);
        else s.Key(rand() % 256 == 0 ? 1 : rand() % 256);
        if (rand() % 50 == 0) s.Idle(rand() % 70000);
    }
    return s;
}

}  // namespace

TEST(KeysFuzz, RandomKeysNeverCrashKeylog) {
    for (unsigned seed = 1; seed <= 12; seed++) {
        HarnessOptions o;
        o.files = {{"Points.lst", "1,2,3,4\r\n"}, {"Stns.lst", "QQ1ABC\r\nQQ2XYZ\r\n"},
                   {"Texts.lst", "F1: CQ $\r\nF2: #\r\nF5: @\r\n"},
                   {"Vel_Brod.ini", seed % 2 ? "QQ9ZZZ\r\n1" "4" "1\r\n1007\r\n13\r\n1\r\n" : "QQ9ZZZ\r\n"}};
        o.start = {2026, 12, 23, 12, (int)(seed * 4) % 60, 0};
        o.timeoutMs = 60000;
        auto r = HarnessRun(RandomKeys(seed, 4000), [] { KeylogMain(); }, o);
        ASSERT_TRUE(r.end == EndOutOfKeys || (r.end == EndExited && r.exitCode == 0))
            << "seed " << seed << " ended " << r.end << " code " << r.exitCode << " signal " << r.signal << "\n"
            << r.err << r.screen.Dump();
        EXPECT_EQ(r.keysLeft, 0u) << "seed " << seed << " ended before its keys";
    }
}
