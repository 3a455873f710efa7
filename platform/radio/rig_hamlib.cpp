// The radio through Hamlib, the program's side. Every Hamlib call runs in the radio's process
// (rig_hamlib_process.cpp), started when the radio starts, so that no Hamlib call, library load or name
// look-up runs in a copy of a threaded program: a radio may take seconds to answer, or vanish
// mid-contest, and neither the key wait nor the keying may ever wait for it. The program and that
// process share one page (a memory file, rig_hamlib_run.h): the program only copies the reading when it
// looks, and puts the newest tuning request there; a radio's process that dies (a crash in Hamlib) shows
// as no answer, and a new one is started a second later.
//
// PTT through CAT: the voice keyer's thread puts a request in the page, wakes the radio's process
// through its pipe and waits on a futex in the page until the radio has taken it.
#include "platform/radio/rig_hamlib.h"

#include "platform/rig.h"

#if KEYLOG_HAVE_HAMLIB
#include <errno.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <new>

#include "platform/clock.h"
#include "platform/monotonic.h"
#include "platform/port.h"
#include "platform/program.h"
#include "platform/radio/rig_hamlib_run.h"
#include "platform/spawn.h"

// The program's side of the current run.
struct RigHamlibState {
    RigHamlibRun* run;   // the shared page, null while no radio is started
    int page;            // the shared page's memory file, -1 none
    pid_t child;         // the radio's process, 0 while none runs
    uint64_t restartMs;  // when a radio's process is started again after one died, 0 never
    uint64_t checkMs;    // when to look next whether the radio's process still runs
    int wake;            // the write end of the radio's process's wake-up pipe, -1 none
};
static RigHamlibState RigHamlib = {nullptr, -1, 0, 0, 0, -1};
// Held by a PTT request (the voice keyer's thread) and by the end of a run, so the page outlives a request.
static pthread_mutex_t RigHamlibPttLock = PTHREAD_MUTEX_INITIALIZER;

/* ----------------------------------------------------- the program's side */

// Starts a radio's process for the run, its reading at link until it answers; false when none can be
// forked (tried again a second later).
static bool RigHamlibSpawn(int link) {
    RigHamlibRun* run = RigHamlib.run;
    run->stop.store(false);
    run->reading.store(RigPackReading(link, 0, RigModeOther));
    char parent[24];
    snprintf(parent, sizeof parent, "%ld", (long)getpid());
    const char* args[] = {parent, nullptr};
    // A new pipe for each radio's process: the write end is the program's alone (closed on exec, never
    // blocking), so its end is seen by that process however the program ends.
    int ends[2];
    pid_t pid = -1;
    if (pipe2(ends, O_CLOEXEC) == 0) {
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        int fds[2] = {RigHamlib.page, ends[0]};
        pid = SpawnHelper("radio", args, fds, 2);
        close(ends[0]);
        pthread_mutex_lock(&RigHamlibPttLock);
        if (RigHamlib.wake >= 0) close(RigHamlib.wake);
        RigHamlib.wake = pid > 0 ? ends[1] : -1;
        pthread_mutex_unlock(&RigHamlibPttLock);
        if (pid <= 0) close(ends[1]);
    }
    RigHamlib.child = pid > 0 ? pid : 0;
    RigHamlib.restartMs = pid > 0 ? 0 : MonotonicMs() + RigReopenMs;
    RigHamlib.checkMs = 0;
    return pid > 0;
}

// Waits up to ms for the radio's process to end and reaps it; false when it still runs.
static bool RigHamlibReap(pid_t pid, int ms) {
    for (int waited = 0;; waited += 5) {
        pid_t w = waitpid(pid, nullptr, WNOHANG);
        if (w == pid || (w < 0 && errno != EINTR)) return true;
        if (waited >= ms) return false;
        struct timespec pause = {0, 5 * 1000000L};
        nanosleep(&pause, nullptr);
    }
}

// Copies the radio's reading; a radio's process that ended shows as no answer and is started anew a
// second later (unless the library itself cannot be had, which is noted for after the exit).
static void RigHamlibRefresh() {
    RigHamlibRun* run = RigHamlib.run;
    if (!run) return;
    uint64_t now = MonotonicMs();
    if (RigHamlib.child && now >= RigHamlib.checkMs) {
        RigHamlib.checkMs = now + RigCheckMs;
        pid_t w = waitpid(RigHamlib.child, nullptr, WNOHANG);
        if (w == RigHamlib.child || (w < 0 && errno == ECHILD)) {  // ECHILD: reaped already (SIGCHLD ignored)
            RigHamlib.child = 0;
            if (run->unusable.load()) {
                ProgramAfterExitNote(run->why);
            } else {
                RigHamlib.restartMs = now + RigReopenMs;
            }
        }
    }
    if (RigHamlib.child) {
        uint64_t takenMs = run->readingMs.load();
        RigReading r = RigUnpackReading(run->reading.load());
        uint64_t age = now > takenMs ? now - takenMs : 0, clock = Platform.monoMs ? ClockMs() : 0;
        RigPublishAt(r.link, r.hz, r.mode, clock > age ? clock - age : 0);  // a radio that hangs ages
        return;
    }
    RigPublish(RigNoAnswer, 0, RigModeOther);
    if (RigHamlib.restartMs && now >= RigHamlib.restartMs) RigHamlibSpawn(RigNoAnswer);
}

static void RigHamlibStop();

// The end of the program ends the radio's process too, closing the radio first.
static void RigHamlibAtExit() { RigHamlibStop(); }

// Makes the shared page of a run and starts the radio's process on it.
static bool RigHamlibStart(const RigSettings* settings) {
    if (RigHamlib.run) return true;
    int fd = memfd_create("keylog-radio", MFD_CLOEXEC);
    if (fd < 0) return false;
    void* page = MAP_FAILED;
    if (ftruncate(fd, sizeof(RigHamlibRun)) == 0)
        page = mmap(nullptr, sizeof(RigHamlibRun), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (page == MAP_FAILED) {
        close(fd);
        return false;
    }
    RigHamlibRun* run = new (page) RigHamlibRun;
    run->magic = RigRunMagic;
    run->settings = *settings;
    // One cable: the radio's port is the keying port's device, which only the keyer's side opens; the
    // radio's process opens the relay that stands for it.
    run->keyersLines = PortCatRelay(settings->port, run->settings.port, sizeof run->settings.port);
    pthread_mutex_lock(&RigHamlibPttLock);  // a PTT request from the voice keyer's thread sees the run whole
    RigHamlib.page = fd;
    RigHamlib.run = run;
    pthread_mutex_unlock(&RigHamlibPttLock);
    RigHamlibSpawn(RigWaiting);
    static bool atExit;
    if (!atExit) atexit(RigHamlibAtExit);
    atExit = true;
    return true;
}

// Wakes the radio's process (a full pipe wakes it all the same; without a process nothing is woken).
static void RigHamlibWake() {
    char byte = 1;
    ssize_t n = RigHamlib.wake >= 0 ? write(RigHamlib.wake, &byte, 1) : 0;
    (void)n;
}

// Keys or releases the transmitter through the radio's process and waits at most waitMs for the radio
// to take it (the voice keyer's thread); the microseconds it took, -1 when it did not in time.
static int64_t RigHamlibPtt(bool on, int waitMs) {
    pthread_mutex_lock(&RigHamlibPttLock);
    RigHamlibRun* run = RigHamlib.run;
    int64_t took = -1;
    if (run) {
        uint32_t ask = ((run->pttAsk.load() >> 1) + 1) << 1 | (on ? 1u : 0u);
        uint64_t fromUs = MonotonicUs(), untilUs = fromUs + (uint64_t)waitMs * 1000;
        run->pttAsk.store(ask);
        RigHamlibWake();
        for (;;) {
            uint32_t taken = run->pttTaken.load();
            uint64_t nowUs = MonotonicUs();
            if (taken == ask) {
                took = (int64_t)(nowUs - fromUs);
                break;
            }
            if (nowUs >= untilUs) break;
            uint64_t left = untilUs - nowUs;
            struct timespec wait = {(time_t)(left / 1000000u), (long)(left % 1000000u) * 1000};
            syscall(SYS_futex, (uint32_t*)&run->pttTaken, FUTEX_WAIT, taken, &wait, nullptr, 0);
        }
    }
    pthread_mutex_unlock(&RigHamlibPttLock);
    return took;
}

// Hands the newest tuning request to the radio's process.
static void RigHamlibTune(uint64_t hz) {
    if (RigHamlib.run) RigHamlib.run->tuneHz.store(hz);
}

// Ends the radio's process: asked to stop, it closes the radio within a fifth of a second; one caught
// in a slow radio's call is killed after half a second. Either way it is reaped: no zombie is left.
// The radio's process releases the transmitter first if it may be keyed.
static void RigHamlibStop() {
    RigHamlibRun* run = RigHamlib.run;
    if (!run) return;
    pthread_mutex_lock(&RigHamlibPttLock);  // a PTT request in hand ends (within its wait) before the page goes
    run->stop.store(true);
    RigHamlibWake();
    pid_t child = RigHamlib.child;
    if (child && !RigHamlibReap(child, RigStopWaitMs)) {
        kill(child, SIGKILL);
        RigHamlibReap(child, RigStopWaitMs);  // a process stuck in the kernel is left to init after the exit
    }
    if (RigHamlib.page >= 0) close(RigHamlib.page);
    if (RigHamlib.wake >= 0) close(RigHamlib.wake);
    RigHamlib = RigHamlibState{};
    RigHamlib.page = -1;
    RigHamlib.wake = -1;
    run->~RigHamlibRun();
    munmap(run, sizeof(RigHamlibRun));
    pthread_mutex_unlock(&RigHamlibPttLock);
}

static const RigDriver RigHamlibDriver = {RigHamlibStart, RigHamlibTune, RigHamlibRefresh, RigHamlibStop,
                                          RigHamlibPtt};

// Makes Hamlib the driver.
void RigHamlibInstall() { RigUseDriver(&RigHamlibDriver); }

// This build reads radios.
bool RigHamlibBuilt() { return true; }
#else  // no Hamlib at build time: no driver, so a radio setting is reported and ignored

// Leaves the radio without a driver.
void RigHamlibInstall() { RigUseDriver(nullptr); }

// This build has no radio.
bool RigHamlibBuilt() { return false; }

#endif
