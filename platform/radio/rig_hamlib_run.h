// The run of the radio that the program and the radio's process share: the page both map (a memory
// file, MAP_SHARED), the descriptors the radio's process is given, and the figures both go by. Only
// rig_hamlib.cpp (the program's side) and rig_hamlib_process.cpp (the radio's process) include it.
#pragma once
#include <stdint.h>

#include <atomic>

#include "platform/rig.h"

enum {
    RigPollMs = 200,       // one reading every fifth of a second
    RigModeEvery = 5,      // readings between two questions for the mode while the dial stands still
    RigReopenMs = 1000,    // a radio that does not answer, or a radio's process that died, is tried again every second
    RigFailuresToClose = 2,  // failed reads in a row before the radio counts as gone
    RigStopWaitMs = 500,   // how long the end waits for the radio's process before killing it
    RigCheckMs = 100,      // how often the program looks whether the radio's process still runs
    RigPageFd = 3,         // the radio's process: the shared page
    RigWakeFd = 4,         // the radio's process: the read end of the program's wake-up and guard pipe
};

// One run of the radio, in a page shared by the program and the radio's process (MAP_SHARED): the
// only things they share. A new radio's process after a crash takes over the same run.
struct RigHamlibRun {
    uint64_t magic;                     // RigRunMagic: the page a radio's process was given is one
    RigSettings settings;               // what to open
    std::atomic<bool> stop{false};      // the program asked the radio's process to end
    std::atomic<uint64_t> tuneHz{0};    // the newest tuning request, 0 for none (a newer one replaces it)
    std::atomic<uint64_t> reading{0};   // the radio's last reading, packed (RigPackReading)
    std::atomic<uint64_t> readingMs{0}; // when the radio's process took it (CLOCK_MONOTONIC ms)
    std::atomic<bool> unusable{false};  // the library cannot be had: why says why, no new process helps
    std::atomic<uint32_t> pttAsk{0};    // the newest PTT request: a count that rises with each, << 1 | on
    std::atomic<uint32_t> pttTaken{0};  // the last request the radio took (a futex word the program waits on)
    std::atomic<bool> pttMayBeOn{false};  // PTT-on was sent and no PTT-off taken since: it may be keyed
    bool keyersLines = false;           // the port is the keyer's relay: Hamlib leaves DTR and RTS alone
    char why[300] = "";                 // the reason, for after the program's exit
};

// Marks a run's page.
constexpr uint64_t RigRunMagic = 0x6b65796c6f677267ull;

// Atomics that take no lock work alike in both processes.
static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the shared page needs lock-free atomics");
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "a futex word is a plain 32-bit word");
