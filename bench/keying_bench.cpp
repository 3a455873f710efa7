// The keyer on the real clock: a message keyed at 48 WpM through the terminal backend's precise
// waits onto a port that notes the time of every write, against the same message keyed on the
// headless backend's virtual clock (which is exact). Reported as counters: the error of each
// element's length (p50, p99, max, in microseconds) and of the whole message's length (percent),
// once with the machine idle, once with a busy thread on every core, and once with a radio read.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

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
#include "platform/headless.h"
#include "platform/rig.h"
#include "platform/rig_hamlib.h"
#include "platform/screen.h"
#include "platform/term_devices.h"

// The message: a CQ with the own call, the shape of most of what a contest keys.
static const char BenchText[] = "CQ TEST QQ1ABC QQ1ABC TEST";

// The writes the fake port saw on the real clock.
static std::vector<HeadlessMark> BenchMarks;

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
static void BenchPortWrite(uint8_t value) { BenchMarks.push_back({BenchUs(), value}); }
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

// Puts the real clock, the terminal backend's waits and the noting port in place.
static void InstallRealClock() {
    Platform.present = BenchPresent;
    Platform.waitInput = BenchWaitInput;
    Platform.monoMs = BenchMs;
    Platform.monoUs = BenchUs;
    Platform.sleepUntilUs = TermSleepUntilUs;
    Platform.wallTime = BenchWallTime;
    Platform.memAvailable = BenchMemory;
    Platform.portOpen = BenchPortOpen;
    Platform.portWrite = BenchPortWrite;
    Platform.portClose = BenchPortClose;
    Platform.speaker = BenchSpeaker;
    Platform.sound = BenchSound;
    Platform.shutdown = BenchShutdown;
    Platform.exitProcess = BenchExit;
}

// The operating screen in CW with a COM port at 48 WpM, the clock running as in a contest.
static void PrepareKeyer() { BenchKeyerScreen(1); }

// The writes of the message on the virtual clock: the exact timing.
static std::vector<HeadlessMark> IdealMarks() {
    Headless.onEnd = BenchEnd;
    Headless.portWorks = true;
    Headless.start = {2026, 12, 23, 12, 0, 0};
    HeadlessInstall();
    PrepareKeyer();
    Headless.port.clear();
    SendMessage(BenchText);
    return Headless.port;
}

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
        BenchMarks.clear();
        SendMessage(BenchText);
        if (BenchMarks.size() != ideal.size()) {
            state.SkipWithError("the real run wrote another number of values");
            break;
        }
        for (size_t i = 1; i + 1 < ideal.size(); i++) {
            double want = (double)(ideal[i + 1].us - ideal[i].us), got = (double)(BenchMarks[i + 1].us - BenchMarks[i].us);
            errors.push_back(got > want ? got - want : want - got);
        }
        double want = (double)(ideal.back().us - ideal[1].us), got = (double)(BenchMarks.back().us - BenchMarks[1].us);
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

BENCHMARK_MAIN();
