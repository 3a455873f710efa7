// The radio's process: the program itself started again as the helper "radio" (platform/spawn.h) with
// the shared page of the run (rig_hamlib_run.h) and the wake-up pipe. It loads Hamlib (the library, with
// the capability tables of every radio model it knows, takes some 5 MB that never count against the
// program's), opens the radio, then five times a second carries out the newest tuning request and reads
// the frequency and mode into the page; two failed reads in a row close the radio, the reading says no
// answer, and the radio is opened again every second until it answers.
//
// PTT through CAT is carried out as the request comes: the process sleeps on the wake-up pipe between
// readings. The same pipe is the guard: only the program holds its write end, so whatever ends the
// program (kill -9 included) this process sees the pipe close, drops PTT if it is or may be on, closes
// the radio and ends. A radio's process started after a crash, and a radio opened again after it
// stopped answering, drop PTT first when it may be on.
//
// It touches nothing of the program's: its own session, no terminal, /dev/null for its standard
// streams, none of the program's files, the default signal handlers, and it ends with _exit. Hamlib's
// own messages are silenced all the same.
#include "platform/radio/rig_hamlib.h"

#if KEYLOG_HAVE_HAMLIB
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <hamlib/rig.h>
#include <linux/futex.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/monotonic.h"
#include "platform/radio/rig_hamlib_run.h"
#include "platform/spawn.h"

// The name the radio's process shows in ps and top.
static const char RigProcessName[] = "hamlib-radio";

// The Hamlib entries the radio's process uses, taken from the library when it starts.
#define RIG_HAMLIB_ENTRIES(X)                                                                              \
    X(rig_set_debug) X(rig_set_debug_callback) X(rig_init) X(rig_set_cache_timeout_ms) X(rig_token_lookup) \
    X(rig_set_conf) X(rig_open) X(rig_close) X(rig_cleanup) X(rig_set_freq) X(rig_get_freq) X(rig_get_mode) \
    X(rig_set_ptt)
struct RigHamlibLibrary {
    void* handle;  // null until loaded (only ever in the radio's process)
#define RIG_HAMLIB_POINTER(name) decltype(&::name) name;
    RIG_HAMLIB_ENTRIES(RIG_HAMLIB_POINTER)
#undef RIG_HAMLIB_POINTER
};
static RigHamlibLibrary Hamlib;

// What the radio's process remembers between two readings.
struct RigHamlibLook {
    uint64_t lastHz;  // the frequency of the last reading, 0 none
    int lastMode;     // the mode kind of the last reading
    int sinceMode;    // readings since the mode was last asked for
    uint32_t pttDone; // the last PTT request carried out (or given up: a PTT-on with no radio open)
    bool orphaned;    // the program has ended: its end of the wake-up pipe closed
};

/* ------------------------------------------------ the radio's process */

// Loads the library the build was made with (or the system's of the same major version); false, with
// the reason in the run for the program to note, when it cannot be had.
static bool RigHamlibLoad(RigHamlibRun* run) {
    const char* const names[] = {KEYLOG_HAMLIB_LIBRARY, "libhamlib.so.4", "libhamlib.so"};
    void* handle = nullptr;
    for (const char* name : names)
        if (name[0] && (handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
    if (!handle) {
        snprintf(run->why, sizeof run->why, "no radio: Hamlib cannot be loaded (%s)", dlerror());
        return false;
    }
#define RIG_HAMLIB_TAKE(name)                                                                  \
    Hamlib.name = (decltype(&::name))dlsym(handle, #name);                                     \
    if (!Hamlib.name) {                                                                        \
        snprintf(run->why, sizeof run->why, "no radio: the Hamlib library has no %s", #name);  \
        return false;                                                                          \
    }
    RIG_HAMLIB_ENTRIES(RIG_HAMLIB_TAKE)
#undef RIG_HAMLIB_TAKE
    Hamlib.handle = handle;
    return true;
}

// True while the radio's process is to go on: no stop asked for, and the program still runs as its parent.
static bool RigHamlibGoOn(RigHamlibRun* run, pid_t parent, const RigHamlibLook* look) {
    return !run->stop.load() && !look->orphaned && getppid() == parent;
}

// Publishes that the radio took PTT request ask and wakes the program's thread that waits for it.
static void RigHamlibPttTaken(RigHamlibRun* run, RigHamlibLook* look, uint32_t ask) {
    look->pttDone = ask;
    run->pttTaken.store(ask);
    syscall(SYS_futex, (uint32_t*)&run->pttTaken, FUTEX_WAKE, INT32_MAX, nullptr, nullptr, 0);
}

// Releases the transmitter when it may be keyed; false when the radio did not take it (tried again).
static bool RigHamlibPttDrop(RigHamlibRun* run, RIG* rig) {
    if (!run->pttMayBeOn.load()) return true;
    if (!rig || Hamlib.rig_set_ptt(rig, RIG_VFO_CURR, RIG_PTT_OFF) != RIG_OK) return false;
    run->pttMayBeOn.store(false);
    return true;
}

// Carries out the newest PTT request. A PTT-on is tried once (the program gives up on it after its wait
// and asks for off); a PTT-off is tried at every look until the radio takes it.
static void RigHamlibPttRequest(RigHamlibRun* run, RigHamlibLook* look, RIG* rig) {
    uint32_t ask = run->pttAsk.load();
    if (ask == look->pttDone) return;
    if (ask & 1) {
        look->pttDone = ask;
        if (!rig) return;  // no radio open: not taken
        run->pttMayBeOn.store(true);  // before the request: a radio may key and still fail to answer
        if (Hamlib.rig_set_ptt(rig, RIG_VFO_CURR, RIG_PTT_ON) == RIG_OK) RigHamlibPttTaken(run, look, ask);
        return;
    }
    if (RigHamlibPttDrop(run, rig)) RigHamlibPttTaken(run, look, ask);
}

// Empties the wake-up pipe; its end (the program gone) marks the process orphaned.
static void RigHamlibDrainWake(RigHamlibLook* look) {
    char bytes[64];
    for (;;) {
        ssize_t n = read(RigWakeFd, bytes, sizeof bytes);
        if (n > 0) continue;
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) look->orphaned = true;
        return;
    }
}

// Sleeps until untilMs on the wake-up pipe: a PTT request is carried out as it comes, a stop is seen
// within a fifth of a second, the program's end at once.
static void RigHamlibSleepUntil(RigHamlibRun* run, pid_t parent, uint64_t untilMs, RigHamlibLook* look, RIG* rig) {
    while (RigHamlibGoOn(run, parent, look)) {
        RigHamlibPttRequest(run, look, rig);
        uint64_t now = MonotonicMs();
        if (now >= untilMs) return;
        uint64_t ms = untilMs - now < (uint64_t)RigPollMs ? untilMs - now : (uint64_t)RigPollMs;
        struct pollfd wake = {RigWakeFd, POLLIN, 0};
        if (poll(&wake, 1, (int)ms) > 0) RigHamlibDrainWake(look);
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

// Opens the radio of the settings; null when it cannot be opened now. On the keyer's relay ("one cable")
// Hamlib is told to leave DTR and RTS as they are: they are the keyer's. PTT there is the radio's own
// command over the relayed line (the voice keyer's CAT PTT), never a line, whatever the model's default.
static RIG* RigHamlibOpen(const RigSettings* settings, bool keyersLines) {
    RIG* rig = Hamlib.rig_init((rig_model_t)settings->model);
    if (!rig) return nullptr;
    Hamlib.rig_set_cache_timeout_ms(rig, HAMLIB_CACHE_ALL, 0);  // a cached answer would hide a radio gone away
    if (settings->port[0]) RigHamlibConf(rig, "rig_pathname", settings->port);
    if (keyersLines) {
        RigHamlibConf(rig, "dtr_state", "Unset");
        RigHamlibConf(rig, "rts_state", "Unset");
        RigHamlibConf(rig, "ptt_type", "RIG");
    }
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

// Publishes a reading into the shared page unless the run was stopped meanwhile.
static void RigHamlibPublish(RigHamlibRun* run, int link, uint64_t hz, int mode) {
    if (run->stop.load()) return;
    run->readingMs.store(MonotonicMs());
    run->reading.store(RigPackReading(link, hz, mode));
}

// One look at the radio: the newest tuning request, then frequency and mode; false when it failed.
// The mode is asked for with every reading while the dial moves, else once a second: each question
// costs a round trip, and a radio left alone stays within the idle budget.
static bool RigHamlibRead(RigHamlibRun* run, RigHamlibLook* look, RIG* rig) {
    uint64_t tune = run->tuneHz.exchange(0);
    if (tune) Hamlib.rig_set_freq(rig, RIG_VFO_CURR, (freq_t)tune);
    freq_t freq = 0;
    if (Hamlib.rig_get_freq(rig, RIG_VFO_CURR, &freq) != RIG_OK) return false;
    uint64_t hz;
    if (!RigHzOfAnswer((double)freq, &hz)) {  // 0, NaN, infinite, negative or beyond 3 GHz: no frequency
        RigHamlibPublish(run, RigNoAnswer, 0, RigModeOther);
        return true;  // the line works; the next reading may make sense again
    }
    if (hz != look->lastHz || ++look->sinceMode >= RigModeEvery) {
        rmode_t mode = RIG_MODE_NONE;
        pbwidth_t width = 0;
        if (Hamlib.rig_get_mode(rig, RIG_VFO_CURR, &mode, &width) != RIG_OK) mode = RIG_MODE_NONE;
        look->lastMode = RigHamlibModeKind(mode);
        look->sinceMode = 0;
    }
    look->lastHz = hz;
    RigHamlibPublish(run, RigAnswering, hz, look->lastMode);
    return true;
}

// The radio's main loop: open, read five times a second, reopen after the radio went away.
static void RigHamlibLoop(RigHamlibRun* run, pid_t parent) {
    Hamlib.rig_set_debug(RIG_DEBUG_NONE);  // before any other call: nothing may reach the terminal
    Hamlib.rig_set_debug_callback(RigHamlibQuiet, nullptr);
    RigHamlibLook look = {0, RigModeOther, 0, 0, false};
    // A PTT-on asked of a radio's process that died is not carried out by this one; a PTT-off is.
    uint32_t asked = run->pttAsk.load();
    look.pttDone = asked & 1 ? asked : run->pttTaken.load();
    RIG* rig = nullptr;
    int failures = 0;
    while (RigHamlibGoOn(run, parent, &look)) {
        uint64_t startMs = MonotonicMs();
        if (!rig) {
            rig = RigHamlibOpen(&run->settings, run->keyersLines);
            if (!rig) {
                RigHamlibPublish(run, RigNoAnswer, 0, RigModeOther);
                RigHamlibSleepUntil(run, parent, startMs + RigReopenMs, &look, nullptr);
                continue;
            }
            RigHamlibPttDrop(run, rig);  // PTT left on by a process that died, or before the radio went away
            failures = 0;
            look.lastHz = 0;  // the first reading asks for the mode too
        }
        RigHamlibPttRequest(run, &look, rig);
        if (RigHamlibRead(run, &look, rig)) {
            failures = 0;
        } else if (++failures >= RigFailuresToClose) {
            RigHamlibClose(rig);
            rig = nullptr;
            RigHamlibPublish(run, RigNoAnswer, 0, RigModeOther);
        }
        RigHamlibSleepUntil(run, parent, startMs + RigPollMs, &look, rig);
    }
    // The end, whatever ended the program: the transmitter is released first (the radio opened for it).
    if (run->pttMayBeOn.load() && !rig) rig = RigHamlibOpen(&run->settings, run->keyersLines);
    if (!RigHamlibPttDrop(run, rig) && rig) RigHamlibPttDrop(run, rig);  // a second try for a busy line
    if (rig) RigHamlibClose(rig);
}

// Leaves the program behind: in a session of its own, with the default signal actions (a closed socket
// under a write is a failed read, not the end). It outlives the program only as long as it takes to
// release the transmitter: the wake-up pipe closing tells it the program has ended.
static bool RigHamlibDetach() {
    int flags = fcntl(RigWakeFd, F_GETFL);
    if (flags < 0 || fcntl(RigWakeFd, F_SETFL, flags | O_NONBLOCK) < 0) return false;
    prctl(PR_SET_NAME, RigProcessName);
    setsid();
    signal(SIGPIPE, SIG_IGN);
    SpawnUnblockSignals();
    return true;
}

// The radio's process (the helper "radio"): the shared page at descriptor 3, the wake-up pipe at 4, the
// program's process id as its word; detaches, loads Hamlib, reads the radio until told to stop or the
// program ends; never returns.
[[noreturn]] static void RigHamlibRole(int argc, char** argv) {
    pid_t parent = argc > 0 ? (pid_t)atol(argv[0]) : 0;
    void* page = mmap(nullptr, sizeof(RigHamlibRun), PROT_READ | PROT_WRITE, MAP_SHARED, RigPageFd, 0);
    close(RigPageFd);
    if (page == MAP_FAILED || parent <= 0) _exit(2);
    RigHamlibRun* run = (RigHamlibRun*)page;
    if (run->magic != RigRunMagic) _exit(2);
    if (!RigHamlibDetach()) _exit(1);
    if (!RigHamlibLoad(run)) {
        run->unusable.store(true);
        _exit(1);
    }
    RigHamlibLoop(run, parent);
    _exit(0);  // none of the program's exit handlers: they are the program's
}

const SpawnRole RigHamlibHelper = {"radio", RigHamlibRole};

#else  // no Hamlib at build time: no radio's process

#include <unistd.h>

// No radio's process is ever started; one started by hand ends at once.
[[noreturn]] static void RigHamlibNoRole(int, char**) { _exit(1); }

const SpawnRole RigHamlibHelper = {"radio", RigHamlibNoRole};

#endif
