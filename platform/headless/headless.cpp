// The headless backend: scripted keys, a virtual clock, recording devices.
#include "platform/headless/headless.h"

#include <stdio.h>
#include <time.h>

#include "platform/clock.h"
#include "platform/keys.h"

HeadlessState Headless;

/* ------------------------------------------------------------------ clock */

// Moves the virtual clock forward (never back) and finishes an idle step it passes.
static void HeadlessAdvance(uint64_t us) {
    if (us > Headless.nowUs) Headless.nowUs = us;
    HeadlessKeyingCatchUp();
    if (Headless.idleEndUs && Headless.nowUs >= Headless.idleEndUs) {
        Headless.idleEndUs = 0;
        Headless.next++;
    }
}

// Ends the run when the program has outlived its script by the grace time.
static void HeadlessCheckGrace() {
    if (Headless.next < Headless.script.size()) return;
    if (!Headless.exhaustedUs) Headless.exhaustedUs = Headless.nowUs;
    if (Headless.nowUs - Headless.exhaustedUs >= (uint64_t)HeadlessGraceMs * 1000)
        Headless.onEnd(EndOutOfKeys, 0);
}

// Virtual monotonic milliseconds.
static uint64_t HeadlessMonoMs() { return Headless.nowUs / 1000; }

// Virtual monotonic microseconds.
static uint64_t HeadlessMonoUs() { return Headless.nowUs; }

// A sleep only moves the virtual clock.
static void HeadlessSleepUntilUs(uint64_t deadlineUs) {
    HeadlessAdvance(deadlineUs);
    HeadlessCheckGrace();
}

// The wall clock: the start time plus the virtual clock.
static void HeadlessWallTime(WallTime* out) {
    struct tm t = {};
    t.tm_year = Headless.start.year - 1900;
    t.tm_mon = Headless.start.month - 1;
    t.tm_mday = Headless.start.day;
    t.tm_hour = Headless.start.hour;
    t.tm_min = Headless.start.minute;
    t.tm_sec = Headless.start.second;
    // The same conversion as the terminal's wall clock, so a test sees what a run would write.
    ClockUtcOf((long long)timegm(&t) + (long long)(Headless.nowUs / 1000000), out);
}

/* ------------------------------------------------------------------ input */

// Runs the script up to the next key or the deadline: keys go to the queue, idle
// steps pass virtual time, snapshots are kept. Any wait with no key left ends the run.
static void HeadlessWaitInput(uint64_t deadlineMs) {
    uint64_t deadlineUs = deadlineMs == UINT64_MAX ? UINT64_MAX : deadlineMs * 1000;
    for (;;) {
        if (Headless.next >= Headless.script.size()) {
            // Waiting for a key that will never come ends the run; a poll only looks.
            if (deadlineMs == 0) return;
            Headless.onEnd(EndOutOfKeys, 0);
        }
        HeadlessEvent& e = Headless.script[Headless.next];
        if (e.kind == EventKey) {
            KeyQueuePush((uint8_t)e.value);
            Headless.next++;
            // An extended key arrives whole.
            if (e.value == 0 && Headless.next < Headless.script.size() &&
                Headless.script[Headless.next].kind == EventKey)
                KeyQueuePush((uint8_t)Headless.script[Headless.next++].value);
            return;
        }
        if (e.kind == EventSnapshot) {
            Headless.next++;
            if (Headless.onSnapshot) Headless.onSnapshot();
            continue;
        }
        if (e.kind == EventBlind) {
            Headless.next++;
            KeyNoteDroppedBlind();
            continue;
        }
        // An idle step: time passes up to its end or the deadline, whichever is first.
        if (!Headless.idleEndUs) Headless.idleEndUs = Headless.nowUs + (uint64_t)e.value * 1000;
        if (deadlineMs == 0) return;
        uint64_t until = Headless.idleEndUs < deadlineUs ? Headless.idleEndUs : deadlineUs;
        bool finishes = until == Headless.idleEndUs;
        HeadlessAdvance(until);
        if (!finishes) return;
    }
}

/* ---------------------------------------------------------------- devices */

// Nothing to draw: tests read the screen model.
static void HeadlessPresent() {}

// What the memory figures say.
static uint64_t HeadlessMemAvailable() { return Headless.memAvailable; }

// Opens the recording port when the test lets it work; a busy port is another program's.
static int HeadlessPortOpen(int kind, int index, char* device, int cap) {
    if (cap > 0) snprintf(device, (size_t)cap, kind == 2 ? "/dev/parport%d" : "/dev/ttyS%d", index - 1);
    if (Headless.portBusy) return PortBusy;
    if (!Headless.portWorks) return PortFailed;
    Headless.portKind = kind;
    Headless.portIndex = index;
    return PortOpened;
}

// Records a port write.
static void HeadlessPortWrite(uint8_t value) { Headless.port.push_back({Headless.nowUs, value}); }

// Records the release of the port as value -1; what was planned beyond now is dropped.
static void HeadlessPortClose() {
    HeadlessKeyingCut();
    Headless.port.push_back({Headless.nowUs, -1});
}

// Records a tone change at the time of its edge.
static void HeadlessSpeaker(int hz, uint64_t atUs) { Headless.speaker.push_back({atUs, hz}); }

// Records a step of the sidetone's stream.
static void HeadlessSound(int what) { Headless.sound.push_back({Headless.nowUs, what}); }

// Nothing to restore; the harness is told that the program put the outside world back.
static void HeadlessShutdown() { Headless.shutDown = true; }

// Reports the end to the harness.
static void HeadlessExit(int code) { Headless.onEnd(EndExited, code); }

// Installs the headless entries and resets the clock and the recordings.
void HeadlessInstall() {
    Platform.present = HeadlessPresent;
    Platform.waitInput = HeadlessWaitInput;
    Platform.monoMs = HeadlessMonoMs;
    Platform.monoUs = HeadlessMonoUs;
    Platform.sleepUntilUs = HeadlessSleepUntilUs;
    Platform.wallTime = HeadlessWallTime;
    Platform.memAvailable = HeadlessMemAvailable;
    Platform.portOpen = HeadlessPortOpen;
    Platform.portWrite = HeadlessPortWrite;
    Platform.portPlan = HeadlessPortPlan;
    Platform.waitUntilUs = HeadlessSleepUntilUs;
    Platform.planLeadUs = Headless.planLeadUs;
    Platform.portClose = HeadlessPortClose;
    Platform.speaker = HeadlessSpeaker;
    Platform.sound = HeadlessSound;
    Platform.shutdown = HeadlessShutdown;
    Platform.exitProcess = HeadlessExit;
    Headless.nowUs = 0;
    Headless.next = 0;
    Headless.idleEndUs = 0;
    Headless.exhaustedUs = 0;
    Headless.shutDown = false;
    Headless.port.clear();
    Headless.planned.clear();
    Headless.speaker.clear();
    Headless.sound.clear();
    Headless.voice.clear();
    Headless.radioPtt.clear();
}
