// The radio through Hamlib. Every Hamlib call runs in a process of its own, started when the radio
// starts (the program itself again, as the helper "radio": platform/spawn.h), so that no Hamlib call,
// library load or name look-up runs in a copy of a threaded program: a radio may take seconds to answer, or vanish mid-contest, and neither the
// key wait nor the keying may ever wait for it; and the library, with the capability tables of every
// radio model it knows, takes some 5 MB of memory that would otherwise count against the program's.
// The radio's process opens the radio, then five times a second carries out the newest tuning request
// and reads the frequency and mode into a page both processes share; two failed reads in a row close
// the radio, the reading says no answer, and the radio is opened again every second until it answers.
// The shared page is a memory file (memfd) that the radio's process is given as its descriptor 3.
// The program only copies the shared reading when it looks; a radio's process that dies (a crash in
// Hamlib) shows as no answer, and a new one is started a second later.
//
// PTT through CAT: the voice keyer's thread puts a request in the page and wakes the radio's process
// through a pipe (its descriptor 4) that it sleeps on between readings, so the request is carried out
// at once, not at the next reading; the radio's process publishes that the radio took it and wakes the
// waiting thread (a futex on the page). The same pipe is the guard: only the program holds its write
// end, so whatever ends the program (kill -9 included) the radio's process sees the pipe close, drops
// PTT if it is or may be on, closes the radio and ends. A radio's process started after a crash, and a
// radio opened again after it stopped answering, drop PTT first when it may be on.
//
// The radio's process touches nothing of the program's: it has its own session, no terminal, /dev/null
// for its standard streams, none of the program's files, the default signal handlers, and it ends with
// _exit. Hamlib's own messages are silenced all the same.
#include "platform/radio/rig_hamlib.h"

#include "platform/rig.h"

#if KEYLOG_HAVE_HAMLIB
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <hamlib/rig.h>
#include <linux/futex.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <new>

#include "platform/clock.h"
#include "platform/port.h"
#include "platform/program.h"
#include "platform/spawn.h"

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
static const uint64_t RigRunMagic = 0x6b65796c6f677267ull;

// Atomics that take no lock work alike in both processes.
static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the shared page needs lock-free atomics");
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "a futex word is a plain 32-bit word");

// What the radio's process remembers between two readings.
struct RigHamlibLook {
    uint64_t lastHz;  // the frequency of the last reading, 0 none
    int lastMode;     // the mode kind of the last reading
    int sinceMode;    // readings since the mode was last asked for
    uint32_t pttDone; // the last PTT request carried out (or given up: a PTT-on with no radio open)
    bool orphaned;    // the program has ended: its end of the wake-up pipe closed
};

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

/* ------------------------------------------------ the radio's process */

// Monotonic milliseconds.
static uint64_t RigHamlibNowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

// Monotonic microseconds.
static uint64_t RigHamlibNowUs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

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
        uint64_t now = RigHamlibNowMs();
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
    run->readingMs.store(RigHamlibNowMs());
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
        uint64_t startMs = RigHamlibNowMs();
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
    RigHamlib.restartMs = pid > 0 ? 0 : RigHamlibNowMs() + RigReopenMs;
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
    uint64_t now = RigHamlibNowMs();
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
        uint64_t fromUs = RigHamlibNowUs(), untilUs = fromUs + (uint64_t)waitMs * 1000;
        run->pttAsk.store(ask);
        RigHamlibWake();
        for (;;) {
            uint32_t taken = run->pttTaken.load();
            uint64_t nowUs = RigHamlibNowUs();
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

#include <unistd.h>

// No radio's process is ever started; one started by hand ends at once.
[[noreturn]] static void RigHamlibNoRole(int, char**) { _exit(1); }

const SpawnRole RigHamlibHelper = {"radio", RigHamlibNoRole};

// Leaves the radio without a driver.
void RigHamlibInstall() { RigUseDriver(nullptr); }

// This build has no radio.
bool RigHamlibBuilt() { return false; }

#endif
