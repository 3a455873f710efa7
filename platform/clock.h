// Time: the monotonic clock, deadline-based waits and the wall-clock date.
#pragma once
#include <stdint.h>

#include "platform/backend.h"

// Monotonic milliseconds.
uint64_t ClockMs();
// Monotonic microseconds.
uint64_t ClockUs();
// Waits ms milliseconds from now (shows the screen first).
void ClockWait(int ms);
// Waits until the monotonic clock reaches deadlineMs; a deadline in the past returns at once.
void ClockWaitUntil(uint64_t deadlineMs);
// Waits until the monotonic clock reaches deadlineUs, precisely (for keying).
void ClockWaitUntilUs(uint64_t deadlineUs);
// Waits until the monotonic clock reaches deadlineUs or input arrives, whichever is first (shows the
// screen first); keys read meanwhile wait in the key queue.
void ClockWaitInputUntilUs(uint64_t deadlineUs);
// The wall-clock date and time.
void ClockNow(WallTime* out);
// The UTC date and time of a moment in seconds since 1970: contest logs are kept in UTC, so neither
// TZ nor the machine's own zone ever moves a time the programs show or write.
void ClockUtcOf(long long epochSeconds, WallTime* out);
// How long a wait for a key may last before the shown clock could change: up to the next turn of
// the wall-clock second once a turn has been seen, else tickMs (an idle program wakes once a second).
int ClockIdleWaitMs(int tickMs);
// A pseudo-random number in 0..range-1 (range >= 1), seeded from the clock on first use.
int ClockRandom(int range);
