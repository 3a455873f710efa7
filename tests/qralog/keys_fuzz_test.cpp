// No sequence of keys may crash qralog or corrupt its log: random keys through the whole program,
// from its start-up screens on, with fixed seeds so a failure can be replayed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "qralog/core/program.h"
#include "tests/harness/harness.h"

namespace {

// Extended keys that do something somewhere, with the exits (Alt+Q, Alt+X) left out so runs last.
const int Scans[] = {17, 18, 32, 35, 47, 48, 50, 59, 71, 72, 73, 75, 77, 79, 80, 81,
                     83, 94, 95, 104, 105, 117, 118, 119, 132, 134, 200};

// A random run of keys: call characters, digits, editing and logging keys, extended keys, odd bytes.
HarnessScript RandomKeys(unsigned seed, int count) {
    HarnessScript s;
    srand(seed);
    const char* typed = "QWERTYUIOPASDFGHJKLZXCVBNM0123456789/?.:";
    const int plain[] = {8, 9, 13, 13, 13, 27, 32, 39};
    // The start-up: any key at the memory check, the own call, the sent number.
    s.Key(13).Keys("QQ9ZZZ").Key(13).Key(13).Key(13);
    for (int i = 0; i < count; i++) {
        int kind = rand() % 10;
        if (kind < 5) s.Key(typed[rand() % 40]);
        else if (kind < 7) s.Key(plain[rand() % (int)(sizeof plain / sizeof plain[0])]);
        else if (kind < 9) s.Ext(Scans[rand() % (int)(sizeof Scans / sizeof Scans[0])]);
        else s.Key(1 + rand() % 255);
        if (rand() % 40 == 0) s.Idle(rand() % 200000);
    }
    return s;
}

}  // namespace

TEST(KeysFuzz, RandomKeysNeverCrashQralogNorBreakItsLog) {
    for (unsigned seed = 1; seed <= 10; seed++) {
        HarnessOptions o;
        o.files = {{"Stns.lst", "QQ1ABC\r\nQQ2XYZ/P\r\nQQ0M\r\n"}};
        o.start = {2026, 12, 23, 12, (int)(seed * 7) % 60, 0};
        o.timeoutMs = 60000;
        auto r = HarnessRun(RandomKeys(seed, 4000), [] { QralogMain(); }, o);
        ASSERT_TRUE(r.end == EndOutOfKeys || (r.end == EndExited && r.exitCode == 0))
            << "seed " << seed << " ended " << r.end << " code " << r.exitCode << " signal " << r.signal << "\n"
            << r.err << r.screen.Dump();
        // Every line of the log after its header is a QSO of 66 characters with a points character.
        std::string log = r.File("QQ9ZZZ.all");
        size_t start = 0, lines = 0, qsos = 0;
        for (size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
            std::string line = log.substr(start, end - start);
            if (++lines <= 9) continue;
            EXPECT_EQ(line.size(), 66u) << "seed " << seed << ": " << line;
            EXPECT_NE(std::string("63-").find(line.back()), std::string::npos) << "seed " << seed << ": " << line;
            qsos++;
        }
        EXPECT_EQ(start, log.size()) << "seed " << seed << ": the log ends inside a line";
        EXPECT_GT(qsos, 0u) << "seed " << seed;
    }
}
