// The keyer on the real clock: a message keyed at 48 WpM through the terminal backend's keying
// thread onto a port that notes the time of every write, against the same message keyed on the
// headless backend's virtual clock (which is exact). Reported as counters: the error of each
// element's length (p50, p99, max, in microseconds) and of the whole message's length (percent),
// once with the machine idle, once with a busy thread on every core, and once with a radio read.
// Then the echo: keys typed while a message is keyed at 6 and at 48 WpM, and the time from each
// key's arrival until the screen that shows it is presented (p50, p99, max, in milliseconds).
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "bench/bench_keyer.h"
#include "keylog/core/clock.h"
#include "keylog/core/entry.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/state.h"
#include "keylog/keyer/engine.h"
#include "keylog/keyer/keyer.h"
#include "platform/clock.h"
#include "platform/headless/headless.h"
#include "platform/rig.h"
#include "platform/radio/rig_hamlib.h"
#include "platform/screen.h"
#include "platform/keys.h"
#include "platform/keying/term_devices.h"
#include "platform/keying/term_keying.h"

// The message: a CQ with the own call, the shape of most of what a contest keys.
static const char BenchText[] = "CQ TEST QQ1ABC QQ1ABC TEST";

// The writes the fake port saw on the real clock, made by the keying thread: a fixed array and a count,
// so the program can read what the thread has written so far.
enum { BenchMarkCapacity = 4096 };
static HeadlessMark BenchMarks[BenchMarkCapacity];
static std::atomic<size_t> BenchMarkCount{0};

// Monotonic microseconds of the real clock.
static uint64_t BenchUs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

/* -------------------------------------------------- the real-clock backend */

static void BenchPresent() {}
static void BenchWaitInput(uint64_t) {}
static uint64_t BenchMs() { return BenchUs() / 1000u; }
static uint64_t BenchMemory() { return 64ull << 20; }
static int BenchPortOpen(int, int, char* device, int cap) {
    if (cap > 0) device[0] = 0;
    return PortOpened;
}
static void BenchPortWrite(uint8_t value) {
    size_t n = BenchMarkCount.load(std::memory_order_relaxed);
    if (n >= BenchMarkCapacity) return;
    BenchMarks[n] = {BenchUs(), value};
    BenchMarkCount.store(n + 1, std::memory_order_release);
}
// A wait of the program: a plain sleep (no input on this backend).
static void BenchWaitUntilUs(uint64_t deadlineUs) {
    struct timespec ts = {(time_t)(deadlineUs / 1000000u), (long)(deadlineUs % 1000000u) * 1000};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}
static void BenchPortClose() {}
static void BenchSpeaker(int, uint64_t) {}
static void BenchSound(int) {}
static void BenchShutdown() {}
static void BenchExit(int) { abort(); }
static void BenchEnd(HeadlessEnd, int) { abort(); }

// The local date and time.
static void BenchWallTime(WallTime* out) {
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    *out = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

// Puts the real clock, the terminal backend's keying thread and the noting port in place.
static void InstallRealClock() {
    Platform.present = BenchPresent;
    Platform.waitInput = BenchWaitInput;
    Platform.monoMs = BenchMs;
    Platform.monoUs = BenchUs;
    Platform.sleepUntilUs = TermSleepUntilUs;
    Platform.waitUntilUs = BenchWaitUntilUs;
    Platform.planLeadUs = TermKeyingLeadUs;
    Platform.wallTime = BenchWallTime;
    Platform.memAvailable = BenchMemory;
    Platform.portOpen = BenchPortOpen;
    Platform.portWrite = BenchPortWrite;
    Platform.portPlan = TermKeyingPlan;
    Platform.portClose = BenchPortClose;
    Platform.speaker = BenchSpeaker;
    Platform.sound = BenchSound;
    Platform.shutdown = BenchShutdown;
    Platform.exitProcess = BenchExit;
}

// The writes of a message at a speed index on the virtual clock: the exact timing.
static std::vector<HeadlessMark> IdealMarksOf(const char* text, int speedIndex) {
    Headless.onEnd = BenchEnd;
    Headless.portWorks = true;
    Headless.start = {2026, 12, 23, 12, 0, 0};
    HeadlessInstall();
    BenchKeyerScreen(speedIndex);
    Headless.port.clear();
    SendMessage(text);
    return Headless.port;
}

// The writes of the benchmark's message.
static std::vector<HeadlessMark> IdealMarks() { return IdealMarksOf(BenchText, 1); }

/* ------------------------------------------------------------- the runs */

// Gives a load thread the scheduling of an ordinary program: threads inherit the keyer's short
// time slice, which another program's threads would not have.
static void OrdinaryScheduling() {
#ifdef SYS_sched_setattr
    struct {
        uint32_t size, policy;
        uint64_t flags;
        int32_t nice;
        uint32_t priority;
        uint64_t runtime, deadline, period;
    } attr;
    memset(&attr, 0, sizeof attr);
    attr.size = sizeof attr;
    syscall(SYS_sched_setattr, 0, &attr, 0);
#endif
}

// Keys the message on the real clock, with `busy` threads spinning meanwhile, and reports the errors.
static void KeyOnTheRealClock(benchmark::State& state, int busy) {
    static std::vector<HeadlessMark> ideal = IdealMarks();
    InstallRealClock();
    TermTimingStart();
    OpenKeyingPort(2);
    usleep(50000);  // the idle value of the open, written by the keying thread as it starts
    WallTime now;
    ClockNow(&now);
    Tour.lastHour = now.hour;
    Tour.lastMinute = now.minute;
    RefreshClock();
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    for (int i = 0; i < busy; i++)
        load.emplace_back([&stop] {
            OrdinaryScheduling();
            volatile uint64_t n = 0;
            while (!stop.load(std::memory_order_relaxed)) n = n + 1;
        });
    std::vector<double> errors;
    double worstTotal = 0;
    for (auto _ : state) {
        BenchMarkCount = 0;
        SendMessage(BenchText);
        for (int i = 0; i < 1000 && BenchMarkCount.load() < ideal.size(); i++) usleep(1000);  // the last edge
        if (BenchMarkCount.load() != ideal.size()) {
            state.SkipWithError("the real run wrote another number of values");
            break;
        }
        for (size_t i = 1; i + 1 < ideal.size(); i++) {
            double want = (double)(ideal[i + 1].us - ideal[i].us), got = (double)(BenchMarks[i + 1].us - BenchMarks[i].us);
            errors.push_back(got > want ? got - want : want - got);
        }
        double want = (double)(ideal.back().us - ideal[1].us), got = (double)(BenchMarks[ideal.size() - 1].us - BenchMarks[1].us);
        worstTotal = std::max(worstTotal, 100.0 * (got > want ? got - want : want - got) / want);
    }
    stop = true;
    for (auto& t : load) t.join();
    if (errors.empty()) return;
    std::sort(errors.begin(), errors.end());
    state.counters["elements"] = (double)errors.size();
    state.counters["p50_us"] = errors[errors.size() / 2];
    state.counters["p99_us"] = errors[(errors.size() * 99) / 100];
    state.counters["max_us"] = errors.back();
    state.counters["total_err_pct"] = worstTotal;
    state.counters["message_ms"] = (ideal.back().us - ideal[1].us) / 1000.0;
}

// The machine otherwise idle.
static void BM_KeyingIdle(benchmark::State& state) { KeyOnTheRealClock(state, 0); }
BENCHMARK(BM_KeyingIdle)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// A busy thread on every core.
static void BM_KeyingAllCoresBusy(benchmark::State& state) {
    KeyOnTheRealClock(state, (int)std::thread::hardware_concurrency());
}
BENCHMARK(BM_KeyingAllCoresBusy)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// A radio read through Hamlib meanwhile: the dummy radio, or the one BENCH_RIG_MODEL and
// BENCH_RIG_PORT name (a rigctld: BENCH_RIG_MODEL=2 BENCH_RIG_PORT=127.0.0.1:4532).
static void BM_KeyingWithRadio(benchmark::State& state) {
    RigHamlibInstall();
    setenv("BENCH_RIG_MODEL", "1", 0);
    RigStart("BENCH");
    for (int i = 0; i < 100 && RigCurrent().link != RigAnswering; i++) usleep(20000);
    if (RigCurrent().link != RigAnswering) state.SkipWithError("the radio does not answer");
    else KeyOnTheRealClock(state, 0);
    RigStop();
}
BENCHMARK(BM_KeyingWithRadio)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

/* ------------------------------------------------------------- the echo */

// The typist: a key every few tens of milliseconds into a pipe that the program's waits watch, and the
// moment each arrived, until the program has shown it.
static struct {
    int pipe[2];                      // the typist writes, the program's waits read
    std::atomic<uint64_t> typedUs;    // when the key in hand was typed; 0 once it is shown
    char shown;                       // the call field's first character the key in hand makes
    std::vector<double> echoesMs;     // key to presented screen, one a key
} BenchTyping;

// A wait of the program that reads the typist's keys as they come.
static void BenchTypedWaitUntilUs(uint64_t deadlineUs) {
    uint64_t now = BenchUs();
    int ms = deadlineUs > now ? (int)((deadlineUs - now + 999) / 1000) : 0;
    struct pollfd in = {BenchTyping.pipe[0], POLLIN, 0};
    if (poll(&in, 1, ms) > 0) {
        char bytes[16];
        ssize_t n = read(BenchTyping.pipe[0], bytes, sizeof bytes);
        for (ssize_t i = 0; i < n; i++) KeyQueuePush((uint8_t)bytes[i]);
    }
}

// A look for keys (0) or a wait for them.
static void BenchTypedWaitInput(uint64_t deadlineMs) {
    BenchTypedWaitUntilUs(deadlineMs == 0 ? 0 : deadlineMs >= UINT64_MAX / 1000 ? BenchUs() + 1000000 : deadlineMs * 1000);
}

// The screen presented: when it shows the key in hand, the echo's time is noted.
static void BenchTypedPresent() {
    uint64_t typed = BenchTyping.typedUs.load();
    if (typed == 0 || ScreenCharAt(21, 21) != (uint8_t)BenchTyping.shown) return;
    BenchTyping.echoesMs.push_back((BenchUs() - typed) / 1000.0);
    BenchTyping.typedUs = 0;
}

// Keys typed while a text is keyed at a speed index: Q, then Backspace, and so on, each once the one
// before was shown; the echo of each. Keys are typed only well inside the text: in the lead before
// its first character and after its last the keyer leaves them for the entry line.
static void EchoWhileKeying(benchmark::State& state, int speedIndex, const char* text) {
    std::vector<HeadlessMark> ideal = IdealMarksOf(text, speedIndex);
    uint64_t lengthUs = ideal.back().us - ideal[1].us;
    InstallRealClock();
    Platform.present = BenchTypedPresent;
    Platform.waitUntilUs = BenchTypedWaitUntilUs;
    Platform.waitInput = BenchTypedWaitInput;
    TermTimingStart();
    BenchKeyerScreen(speedIndex);
    if (pipe(BenchTyping.pipe) != 0) abort();
    BenchTyping.echoesMs.clear();
    Entry.call[0] = 0;
    std::atomic<bool> keying{true};
    std::atomic<uint64_t> from{0};
    int unshown = 0;  // keys still not shown when their text ended
    std::thread typist([&keying, &from, lengthUs] {
        for (int n = 0, typed = 0; keying.load(); n++) {
            usleep(17000 + (unsigned)(n * 7919 % 23) * 1000);  // 17-39 ms apart, not in step with the units
            uint64_t start = from.load(), now = BenchUs();
            if (start == 0 || now < start + 100000 || now + 300000 > start + lengthUs) continue;
            if (BenchTyping.typedUs.load() != 0) continue;  // the last key is not shown yet
            char key = typed % 2 ? 8 : 'Q';
            BenchTyping.shown = typed++ % 2 ? ' ' : 'Q';
            BenchTyping.typedUs = BenchUs();
            if (write(BenchTyping.pipe[1], &key, 1) != 1) abort();
        }
    });
    for (auto _ : state) {
        from = BenchUs();
        SendMessage(text);
        from = 0;
        if (BenchTyping.typedUs.exchange(0) != 0) unshown++;
    }
    keying = false;
    typist.join();
    close(BenchTyping.pipe[0]);
    close(BenchTyping.pipe[1]);
    std::vector<double>& e = BenchTyping.echoesMs;
    if (e.empty()) return;
    std::sort(e.begin(), e.end());
    state.counters["keys"] = (double)e.size();
    state.counters["unshown"] = unshown;
    state.counters["echo_p50_ms"] = e[e.size() / 2];
    state.counters["echo_p99_ms"] = e[(e.size() * 99) / 100];
    state.counters["echo_max_ms"] = e.back();
}

// At 6 WpM (a unit of 160 ms): a text without word spaces, where keys wait for the next character.
static void BM_EchoWhileKeying6(benchmark::State& state) { EchoWhileKeying(state, 22, "TEST0"); }
BENCHMARK(BM_EchoWhileKeying6)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// At 48 WpM (a unit of 20 ms).
static void BM_EchoWhileKeying48(benchmark::State& state) {
    EchoWhileKeying(state, 1, "TEST0TEST0TEST0TEST0TEST0TEST0TEST0TEST0");
}
BENCHMARK(BM_EchoWhileKeying48)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
