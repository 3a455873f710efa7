// The backend: the few services through which a program reaches the outside.
//
// The terminal backend (term.cpp) fills this record for the real programs; the
// headless backend (headless.cpp) fills it for tests with scripted keys, a
// virtual clock and recording devices. Everything else in platform/ is built
// on these entries, so the programs never know which backend runs them.
#pragma once
#include <stdint.h>

// Wall-clock date and time, as the programs read it.
struct WallTime {
    int year, month, day;      // 1-12, 1-31
    int hour, minute, second;  // 0-23, 0-59, 0-59
};

// What opening a keying port gave.
enum PortOpenResult { PortFailed = 0, PortOpened = 1, PortBusy = 2 };
// What the sidetone's stream is told.
enum SoundStep { SoundReady = 0, SoundStart = 1, SoundStop = 2 };

// A planned change of the keying port's lines: the register value from the monotonic time atUs on.
struct PortEdge {
    uint64_t atUs;
    uint8_t value;
};

// The backend's entries; every one must be set.
struct Backend {
    // Shows the virtual screen (draws only cells changed since the last call).
    void (*present)();
    // Waits until input arrives or the monotonic clock reaches deadlineMs, feeding
    // decoded keys to the key queue (KeyQueuePush); deadlineMs 0 only polls and
    // UINT64_MAX waits with no deadline.
    void (*waitInput)(uint64_t deadlineMs);
    // Monotonic milliseconds since some fixed start.
    uint64_t (*monoMs)();
    // Monotonic microseconds on the same base (for the keyer's timing).
    uint64_t (*monoUs)();
    // Sleeps until the monotonic clock reaches deadlineUs; input is not read.
    void (*sleepUntilUs)(uint64_t deadlineUs);
    // The wall-clock date and time.
    void (*wallTime)(WallTime* out);
    // Bytes of memory still available to the program.
    uint64_t (*memAvailable)();
    // Opens the keying port: kind 1 COM, 2 LPT; index 1-4. Gives PortOpened, PortFailed, or PortBusy when
    // another program holds the device; the device's name goes to device (cap bytes) in every case.
    int (*portOpen)(int kind, int index, char* device, int cap);
    // Sets the keying port's control lines to a register value at once (what the keying executor does at
    // each planned instant).
    void (*portWrite)(uint8_t value);
    // Hands planned changes of the keying port's lines (in time order, none before one handed earlier) to
    // the keying executor, which sets the lines at their instants; a change whose time has passed is made
    // at once. The caller never waits for the lines.
    void (*portPlan)(const PortEdge* edges, int count);
    // Waits until the monotonic clock reaches deadlineUs or input arrives, whichever is first; input read
    // meanwhile goes to the key queue. The headless backend only moves its clock (its keys come when the
    // program looks for them).
    void (*waitUntilUs)(uint64_t deadlineUs);
    // How long before a character's first edge its plan is handed to the keying executor: the time the
    // program may need to wake and plan (0 on a virtual clock, where planning takes no time).
    uint64_t planLeadUs;
    // Releases the keying port, restoring its lines.
    void (*portClose)();
    // Turns the sidetone on at hz, or off when hz is 0, from the monotonic time atUs on (edges come in
    // time order; each sounds a constant latency after its time).
    void (*speaker)(int hz, uint64_t atUs);
    // The sidetone's stream: SoundReady readies the device when CW operation begins (silent), SoundStart
    // starts a stream ahead of the first edge of a message, SoundStop ends it once the last edge has sounded.
    void (*sound)(int what);
    // Restores the outside world (terminal, port, tone) before the process ends.
    void (*shutdown)();
    // Ends the process with the exit code after shutdown (the headless backend
    // reports the end to its harness instead).
    void (*exitProcess)(int code);
};
extern Backend Platform;
