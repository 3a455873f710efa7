// Time: waits run to deadlines, so a wait of N ms ends N ms after it was asked for.
#include "platform/clock.h"

#include <time.h>

#include "platform/keys.h"

// State of the pseudo-random source.
static struct {
    bool seeded;
    uint64_t state;
} ClockRng;

// When the wall-clock second was last seen to turn, for the idle waits.
static struct {
    long seen;        // the second of the day at the last look; -1 before the first
    uint64_t lookMs;  // monotonic time of the last look
    uint64_t turnMs;  // monotonic time of a turn seen within one step of happening; 0 when not known
} ClockTurn = {-1, 0, 0};

// Monotonic milliseconds.
uint64_t ClockMs() { return Platform.monoMs(); }

// Monotonic microseconds.
uint64_t ClockUs() { return Platform.monoUs(); }

// Waits ms milliseconds from now.
void ClockWait(int ms) {
    if (ms <= 0) return;
    ClockWaitUntilUs(Platform.monoUs() + (uint64_t)ms * 1000);
}

// Waits until the monotonic clock reaches deadlineMs.
void ClockWaitUntil(uint64_t deadlineMs) { ClockWaitUntilUs(deadlineMs * 1000); }

// Waits until the monotonic clock reaches deadlineUs; the screen is shown first.
void ClockWaitUntilUs(uint64_t deadlineUs) {
    if (Platform.monoUs() >= deadlineUs) return;
    Platform.present();
    Platform.sleepUntilUs(deadlineUs);
}

// Waits until deadlineUs or the next input; the screen is shown first.
void ClockWaitInputUntilUs(uint64_t deadlineUs) {
    if (Platform.monoUs() >= deadlineUs) return;
    Platform.present();
    Platform.waitUntilUs(deadlineUs);
}

// The wall-clock date and time.
void ClockNow(WallTime* out) { Platform.wallTime(out); }

// The UTC calendar of a moment (gmtime_r reads no zone setting).
void ClockUtcOf(long long epochSeconds, WallTime* out) {
    time_t at = (time_t)epochSeconds;
    struct tm t = {};
    gmtime_r(&at, &t);
    *out = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

// Up to the next turn of the wall-clock second. A turn fixes the phase only when the look before it
// was at most one step earlier; a turn that does not come when due falls back to steps of tickMs
// until one is seen again, so the shown time is never later than with plain steps.
int ClockIdleWaitMs(int tickMs) {
    WallTime t;
    Platform.wallTime(&t);
    uint64_t now = Platform.monoMs();
    long second = (long)t.hour * 3600 + t.minute * 60 + t.second;
    if (second != ClockTurn.seen) {
        bool stepAfterLook = ClockTurn.seen >= 0 && now - ClockTurn.lookMs <= (uint64_t)tickMs;
        bool nextAsDue = ClockTurn.turnMs != 0 && second == (ClockTurn.seen + 1) % 86400 &&
                         now - ClockTurn.turnMs >= 1000 && now - ClockTurn.turnMs < 2000;
        if (stepAfterLook) ClockTurn.turnMs = now;
        else if (nextAsDue) ClockTurn.turnMs += 1000;  // woken for the turn that was due: the phase holds
        else ClockTurn.turnMs = 0;
        ClockTurn.seen = second;
    }
    ClockTurn.lookMs = now;
    if (ClockTurn.turnMs == 0 || now - ClockTurn.turnMs >= 1000) return tickMs;
    return (int)(ClockTurn.turnMs + 1000 - now);
}

// A pseudo-random number in 0..range-1 (xorshift, seeded from the clock).
int ClockRandom(int range) {
    if (range <= 1) return 0;
    if (!ClockRng.seeded) {
        WallTime t;
        Platform.wallTime(&t);
        ClockRng.state = Platform.monoUs() ^ ((uint64_t)t.second << 32) ^ ((uint64_t)t.minute << 40) ^
                         0x9E3779B97F4A7C15ull;
        if (ClockRng.state == 0) ClockRng.state = 1;
        ClockRng.seeded = true;
    }
    uint64_t x = ClockRng.state;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    ClockRng.state = x;
    return (int)(x % (uint64_t)range);
}
