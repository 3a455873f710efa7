// The machine's monotonic clock, read directly: for the terminal backend's threads and helper
// processes (the keying executor, the sound process, the radio's process), which keep real time beside
// the program and never run on a virtual clock. The program's own code reads time through clock.h.
#pragma once
#include <stdint.h>
#include <time.h>

// Monotonic microseconds.
inline uint64_t MonotonicUs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

// Monotonic milliseconds.
inline uint64_t MonotonicMs() { return MonotonicUs() / 1000u; }
