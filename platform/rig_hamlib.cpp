// The radio through Hamlib. Every Hamlib call runs in one thread of its own: a radio may take seconds
// to answer, or vanish mid-contest, and neither the key wait nor the keying may ever wait for it. The
// thread opens the radio, then five times a second carries out the newest tuning request and reads
// the frequency and mode; two failed reads in a row close the radio, the reading says no answer, and
// the thread opens it again every second until it answers. Hamlib's own messages would land on the
// terminal outside the screen model, so they are silenced. The library is loaded only when a radio is
// set up: it takes some 4 MB of memory that a program without a radio has no use for.
#include "platform/rig_hamlib.h"

#include "platform/rig.h"

#if KEYLOG_HAVE_HAMLIB
#include <dlfcn.h>
#include <hamlib/rig.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <atomic>

#include "platform/program.h"

enum {
    RigPollMs = 200,       // one reading every fifth of a second
    RigModeEvery = 5,      // readings between two questions for the mode while the dial stands still
    RigReopenMs = 1000,    // a radio that does not answer is tried again every second
    RigFailuresToClose = 2,  // failed reads in a row before the radio counts as gone
    RigStopWaitMs = 500,   // how long the end waits for the thread before leaving it behind
};

// The Hamlib entries the thread uses, taken from the library when the first radio is set up.
#define RIG_HAMLIB_ENTRIES(X)                                                                              \
    X(rig_set_debug) X(rig_set_debug_callback) X(rig_init) X(rig_set_cache_timeout_ms) X(rig_token_lookup) \
    X(rig_set_conf) X(rig_open) X(rig_close) X(rig_cleanup) X(rig_set_freq) X(rig_get_freq) X(rig_get_mode)
struct RigHamlibLibrary {
    void* handle;  // null until loaded
#define RIG_HAMLIB_POINTER(name) decltype(&::name) name;
    RIG_HAMLIB_ENTRIES(RIG_HAMLIB_POINTER)
#undef RIG_HAMLIB_POINTER
};
static RigHamlibLibrary Hamlib;

// Loads the library the build was made with (or the system's of the same major version); false, with
// the reason noted for after the exit, when it cannot be had.
static bool RigHamlibLoad() {
    if (Hamlib.handle) return true;
    const char* const names[] = {KEYLOG_HAMLIB_LIBRARY, "libhamlib.so.4", "libhamlib.so"};
    void* handle = nullptr;
    for (const char* name : names)
        if (name[0] && (handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
    char why[300];
    if (!handle) {
        snprintf(why, sizeof why, "no radio: Hamlib cannot be loaded (%s)", dlerror());
        ProgramAfterExitNote(why);
        return false;
    }
#define RIG_HAMLIB_TAKE(name)                                                                  \
    Hamlib.name = (decltype(&::name))dlsym(handle, #name);                                     \
    if (!Hamlib.name) {                                                                        \
        snprintf(why, sizeof why, "no radio: the Hamlib library has no %s", #name);            \
        ProgramAfterExitNote(why);                                                             \
        return false;                                                                          \
    }
    RIG_HAMLIB_ENTRIES(RIG_HAMLIB_TAKE)
#undef RIG_HAMLIB_TAKE
    Hamlib.handle = handle;
    return true;
}

// One run of the thread and what it shares with the program. Each start makes a new one, so a thread
// left behind in a slow radio's call can only see its own stop and never publishes again.
struct RigHamlibRun {
    RigSettings settings;             // what to open
    std::atomic<bool> stop{false};    // the program asked the thread to end
    std::atomic<uint64_t> tuneHz{0};  // the newest tuning request, 0 for none (a newer one replaces it)
    uint64_t lastHz = 0;              // the frequency of the last reading (the thread's own), 0 none
    int lastMode = 0;                 // the mode kind of the last reading
    int sinceMode = 0;                // readings since the mode was last asked for
};

// The thread of the current run.
struct RigHamlibState {
    RigHamlibRun* run;  // null while no thread runs
    pthread_t thread;
};
static RigHamlibState RigHamlib;

// Monotonic milliseconds of the thread's own.
static uint64_t RigHamlibNowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

// Sleeps until untilMs in steps of a poll at most, so a stop is seen within a fifth of a second.
static void RigHamlibSleepUntil(RigHamlibRun* run, uint64_t untilMs) {
    while (!run->stop.load()) {
        uint64_t now = RigHamlibNowMs();
        if (now >= untilMs) return;
        uint64_t ms = untilMs - now < (uint64_t)RigPollMs ? untilMs - now : (uint64_t)RigPollMs;
        struct timespec ts = {0, (long)ms * 1000000L};
        nanosleep(&ts, nullptr);
    }
}

// Hamlib's messages go nowhere.
static int RigHamlibQuiet(enum rig_debug_level_e, rig_ptr_t, const char*, va_list) { return RIG_OK; }

// The loggers' kind of a Hamlib mode: CW and reverse CW are CW; USB, LSB and AM are SB.
static int RigHamlibModeKind(rmode_t mode) {
    if (mode == RIG_MODE_CW || mode == RIG_MODE_CWR) return RigModeCw;
    if (mode == RIG_MODE_USB || mode == RIG_MODE_LSB || mode == RIG_MODE_AM) return RigModeSb;
    return RigModeOther;
}

// Sets one configuration value by its Hamlib name.
static void RigHamlibConf(RIG* rig, const char* name, const char* value) {
    token_t token = Hamlib.rig_token_lookup(rig, name);
    if (token != RIG_CONF_END) Hamlib.rig_set_conf(rig, token, value);
}

// Opens the radio of the settings; null when it cannot be opened now.
static RIG* RigHamlibOpen(const RigSettings* settings) {
    RIG* rig = Hamlib.rig_init((rig_model_t)settings->model);
    if (!rig) return nullptr;
    Hamlib.rig_set_cache_timeout_ms(rig, HAMLIB_CACHE_ALL, 0);  // a cached answer would hide a radio gone away
    if (settings->port[0]) RigHamlibConf(rig, "rig_pathname", settings->port);
    if (settings->speed > 0) {
        char speed[16];
        snprintf(speed, sizeof speed, "%d", settings->speed);
        RigHamlibConf(rig, "serial_speed", speed);
    }
    if (Hamlib.rig_open(rig) != RIG_OK) {
        Hamlib.rig_cleanup(rig);
        return nullptr;
    }
    return rig;
}

// Closes and frees an open radio.
static void RigHamlibClose(RIG* rig) {
    Hamlib.rig_close(rig);
    Hamlib.rig_cleanup(rig);
}

// Publishes a reading unless the run was stopped meanwhile.
static void RigHamlibPublish(RigHamlibRun* run, int link, uint64_t hz, int mode) {
    if (!run->stop.load()) RigPublish(link, hz, mode);
}

// One look at the radio: the newest tuning request, then frequency and mode; false when it failed.
// The mode is asked for with every reading while the dial moves, else once a second: each question
// costs a round trip, and a radio left alone stays within the idle budget.
static bool RigHamlibRead(RigHamlibRun* run, RIG* rig) {
    uint64_t tune = run->tuneHz.exchange(0);
    if (tune) Hamlib.rig_set_freq(rig, RIG_VFO_CURR, (freq_t)tune);
    freq_t freq = 0;
    if (Hamlib.rig_get_freq(rig, RIG_VFO_CURR, &freq) != RIG_OK || freq <= 0) return false;
    uint64_t hz = (uint64_t)(freq + 0.5);
    if (hz != run->lastHz || ++run->sinceMode >= RigModeEvery) {
        rmode_t mode = RIG_MODE_NONE;
        pbwidth_t width = 0;
        if (Hamlib.rig_get_mode(rig, RIG_VFO_CURR, &mode, &width) != RIG_OK) mode = RIG_MODE_NONE;
        run->lastMode = RigHamlibModeKind(mode);
        run->sinceMode = 0;
    }
    run->lastHz = hz;
    RigHamlibPublish(run, RigAnswering, hz, run->lastMode);
    return true;
}

// The thread: open, read five times a second, reopen after the radio went away.
static void* RigHamlibThread(void* arg) {
    RigHamlibRun* run = (RigHamlibRun*)arg;
    Hamlib.rig_set_debug(RIG_DEBUG_NONE);  // before any other call: nothing may reach the terminal
    Hamlib.rig_set_debug_callback(RigHamlibQuiet, nullptr);
    RIG* rig = nullptr;
    int failures = 0;
    while (!run->stop.load()) {
        uint64_t startMs = RigHamlibNowMs();
        if (!rig) {
            rig = RigHamlibOpen(&run->settings);
            if (!rig) {
                RigHamlibPublish(run, RigNoAnswer, 0, RigModeOther);
                RigHamlibSleepUntil(run, startMs + RigReopenMs);
                continue;
            }
            failures = 0;
            run->lastHz = 0;  // the first reading asks for the mode too
        }
        if (RigHamlibRead(run, rig)) {
            failures = 0;
        } else if (++failures >= RigFailuresToClose) {
            RigHamlibClose(rig);
            rig = nullptr;
            RigHamlibPublish(run, RigNoAnswer, 0, RigModeOther);
        }
        RigHamlibSleepUntil(run, startMs + RigPollMs);
    }
    if (rig) RigHamlibClose(rig);
    delete run;
    return nullptr;
}

static void RigHamlibStop();

// The end of the process closes the radio first, before the library's own clean-up can run under
// the thread's feet (a radio caught in a slow answer is left, as at any stop).
static void RigHamlibAtExit() { RigHamlibStop(); }

// Starts the thread with every signal blocked in it, so the program's handlers run on the main thread.
static bool RigHamlibStart(const RigSettings* settings) {
    if (RigHamlib.run) return true;
    if (!RigHamlibLoad()) return false;
    RigHamlibRun* run = new RigHamlibRun;
    run->settings = *settings;
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    bool started = pthread_create(&RigHamlib.thread, nullptr, RigHamlibThread, run) == 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (!started) {
        delete run;
        return false;
    }
    RigHamlib.run = run;
    static bool atExit;
    if (!atExit) atexit(RigHamlibAtExit);
    atExit = true;
    return true;
}

// Hands the newest tuning request to the thread.
static void RigHamlibTune(uint64_t hz) {
    if (RigHamlib.run) RigHamlib.run->tuneHz.store(hz);
}

// Ends the thread; one caught in a slow radio's call is left to end by itself (it frees its run).
static void RigHamlibStop() {
    if (!RigHamlib.run) return;
    RigHamlib.run->stop.store(true);
    RigHamlib.run = nullptr;
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_nsec += (long)RigStopWaitMs * 1000000L;
    until.tv_sec += until.tv_nsec / 1000000000L;
    until.tv_nsec %= 1000000000L;
    if (pthread_timedjoin_np(RigHamlib.thread, nullptr, &until) != 0) pthread_detach(RigHamlib.thread);
}

static const RigDriver RigHamlibDriver = {RigHamlibStart, RigHamlibTune, nullptr, RigHamlibStop};

// Makes Hamlib the driver.
void RigHamlibInstall() { RigUseDriver(&RigHamlibDriver); }

// Hamlib 4.5 keeps a few hundred bytes of its own at every open of a network radio after the first;
// in a sanitizer build that is Hamlib's leak, not the program's.
#if defined(__SANITIZE_ADDRESS__)
#define RIG_HAMLIB_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RIG_HAMLIB_ASAN 1
#endif
#endif
#if RIG_HAMLIB_ASAN
extern "C" const char* __lsan_default_suppressions() { return "leak:libhamlib.so\n"; }
#endif

// This build reads radios.
bool RigHamlibBuilt() { return true; }

#else  // no Hamlib at build time: no driver, so a radio setting is reported and ignored

// Leaves the radio without a driver.
void RigHamlibInstall() { RigUseDriver(nullptr); }

// This build has no radio.
bool RigHamlibBuilt() { return false; }

#endif
