// Time: waits run to deadlines, so a wait of N ms ends N ms after it was asked for.
#include "platform/clock.h"

#include "platform/keys.h"

// State of the pseudo-random source.
static struct {
    bool seeded;
    uint64_t state;
} ClockRng;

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

// The wall-clock date and time.
void ClockNow(WallTime* out) { Platform.wallTime(out); }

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
