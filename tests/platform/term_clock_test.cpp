// The terminal backend's wall clock: contest logs are kept in UTC whatever TZ or the machine's zone say.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "platform/terminal/term_state.h"
#include "tests/harness/harness.h"

TEST(TermClock, TheWallTimeIsUtcWhateverTzSays) {
    // "QQT-5" and "QQT+9" are made-up zones five hours east and nine west of UTC: the hours stay UTC's.
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        for (const char* zone : {(const char*)nullptr, "", "QQT-5", "QQT+9", ":/etc/localtime"}) {
            if (zone) setenv("TZ", zone, 1);
            else unsetenv("TZ");
            tzset();
            WallTime w;
            struct tm utc;
            time_t before, after;
            do {  // the same second around the reading
                before = time(nullptr);
                TermWallTime(&w);
                after = time(nullptr);
            } while (before != after);
            gmtime_r(&before, &utc);
            fprintf(stderr, "%d ", ((w.hour - utc.tm_hour) % 24 + 24) % 24);
            if (w.minute != utc.tm_min || w.second != utc.tm_sec) fprintf(stderr, "minutes differ ");
        }
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "0 0 0 0 0 ");
}
