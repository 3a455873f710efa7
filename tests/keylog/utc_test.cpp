// A TZ far from UTC changes nothing a run shows or writes: the same session under the same clock,
// with and without TZ, gives the same screens, log, summaries and exports.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>

#include "tests/harness/log_checks.h"
#include "tests/keylog/support.h"

namespace {

// A session of three QSOs across a quarter hour, ended by the quit (no band files), with TZ as given.
HarnessResult SessionWithZone(const char* zone) {
    HarnessScript s;
    s.Idle(100).Keys("QQ2XYZ").Key(9).Keys("25").Key(13).Idle(100);
    s.Ext(48).Keys("QQ3DEF").Key(9).Keys("1").Key(13).Idle(3 * 60 * 1000).Snap();
    s.Keys("QQ4KLM").Key(9).Keys("412").Key(13).Idle(100).Snap();
    s.Ext(16).Key('Y').Key('N');
    HarnessOptions o;
    o.start = {2026, 12, 23, 23, 13, 0};  // the zones put this on another day
    return HarnessRun(s, [zone] {
        if (zone) setenv("TZ", zone, 1);
        else unsetenv("TZ");
        tzset();
        KeylogOperatingScreen(2, 1);
        KeylogRunPasses();
    }, o);
}

TEST(UtcAlways, ATimeZoneChangesNothingOnScreenOrInAnyFile) {
    CheckTimeZonesChangeNothing(SessionWithZone);
}

}  // namespace
