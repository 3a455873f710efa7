// The terminal backend's keying devices: the port's device names and refusals, the sidetone's
// samples and its quiet absence, and the precise waits.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>
#include <algorithm>
#include <thread>

#include "platform/keys.h"
#include "platform/port.h"
#include "platform/program.h"
#include "platform/keying/term_devices.h"
#include "tests/harness/harness.h"
#include "tests/platform/serial_device.h"

namespace {

// Monotonic microseconds of the real clock.
uint64_t RealUs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

}  // namespace

TEST(TermKeying, ThePortDevices) {
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        const struct {
            int kind, index;
        } ports[] = {{PortCom, 1}, {PortCom, 4}, {PortLpt, 1}, {PortLpt, 2}};
        char path[256];
        for (auto& p : ports) {
            TermPortDevice(p.kind, p.index, path, sizeof path);
            fprintf(stderr, "%s ", path);
        }
        setenv("KEYLOG_COM1", "/dev/ttyUSB0", 1);
        setenv("KEYLOG_LPT2", "/dev/parport7", 1);
        TermPortDevice(PortCom, 1, path, sizeof path);
        fprintf(stderr, "%s ", path);
        TermPortDevice(PortLpt, 2, path, sizeof path);
        fprintf(stderr, "%s", path);
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "/dev/ttyS0 /dev/ttyS3 /dev/parport0 /dev/parport1 /dev/ttyUSB0 /dev/parport7");
}

TEST(TermKeying, APortThatCannotBeUsedIsRefusedWithItsReason) {
    // A missing device, and devices that are no serial port or no parallel port: the open fails,
    // nothing stays open, and the reason is printed after the program has ended.
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        setenv("KEYLOG_COM1", "/nonexistent/ttyS9", 1);
        setenv("KEYLOG_COM2", "/dev/null", 1);
        setenv("KEYLOG_LPT1", "/dev/null", 1);
        char device[64];
        bool opened = TermPortOpen(PortCom, 1, device, sizeof device) || TermPortOpen(PortCom, 2, device, sizeof device) ||
                      TermPortOpen(PortLpt, 1, device, sizeof device);
        TermPortWrite(3);  // nothing is open: nothing happens
        TermPortClose();
        fprintf(stderr, "%d\n", opened);
        ProgramExit(0);
    });
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.err,
              "0\n"
              "keying port COM1 (/nonexistent/ttyS9): No such file or directory\n"
              "keying port COM2 (/dev/null): no modem lines: Inappropriate ioctl for device\n"
              "keying port LPT1 (/dev/null): cannot claim: Inappropriate ioctl for device\n");
}

namespace {

// The envelope of rendered samples: the peak of each 1 ms window (a 588 Hz sine peaks in every one).
std::vector<int> Envelope(const int16_t* samples, int frames) {
    std::vector<int> env;
    for (int at = 0; at + 48 <= frames; at += 48) {
        int peak = 0;
        for (int i = at; i < at + 48; i++) peak = std::max(peak, abs(samples[i]));
        env.push_back(peak);
    }
    return env;
}

// The first frame from `from` on whose magnitude reaches level (with the sine's own peaks).
int FirstReaching(const int16_t* samples, int from, int to, int level) {
    for (int i = from; i < to; i++)
        if (abs(samples[i]) >= level) return i;
    return -1;
}

}  // namespace

TEST(TermKeying, TheToneIsA588HzSineWithRaisedCosineEdgesAtTheirFrames) {
    // Key down at frame 4800, up at 14400 (200 ms): the tone rises from 4800 on, falls from 14400 on,
    // starts at a zero crossing and is silent outside.
    static int16_t samples[48000];
    TermTone tone = {};
    const TermToneEdge edges[] = {{4800, 588}, {14400, 0}};
    EXPECT_EQ(TermToneRender(&tone, edges, 2, samples, 48000), 2);
    for (int i = 0; i <= 4800; i++) ASSERT_EQ(samples[i], 0) << i;
    for (int i = 14400 + ToneRampFrames; i < 48000; i++) ASSERT_EQ(samples[i], 0) << i;
    int crossings = 0, peak = 0;
    for (int i = 4801 + ToneRampFrames; i < 14400; i++) {
        if ((samples[i - 1] < 0) != (samples[i] < 0)) crossings++;
        peak = std::max(peak, abs(samples[i]));
    }
    EXPECT_NEAR(crossings, 2 * 588 * (14400 - 4801 - ToneRampFrames) / 48000.0, 2);
    EXPECT_NEAR(peak, 9830, 10);  // 0.3 of full scale
    // From 10 % to 90 % in about 5 ms (3-6 ms), and the same on the way down.
    int rise = FirstReaching(samples, 4800, 14400, peak * 9 / 10) - FirstReaching(samples, 4800, 14400, peak / 10);
    EXPECT_GT(rise, 3 * 48);
    EXPECT_LT(rise, 6 * 48);
    std::vector<int> env = Envelope(samples, 48000);
    int fallFrom = 14400 / 48, tenth = 0, ninth = 0;
    for (int ms = fallFrom; ms < (int)env.size(); ms++) {
        if (!ninth && env[ms] < peak * 9 / 10) ninth = ms;
        if (!tenth && env[ms] < peak / 10) tenth = ms;
    }
    EXPECT_GE(tenth - ninth, 3);
    EXPECT_LE(tenth - ninth, 6);
}

TEST(TermKeying, AnElementShorterThanItsEdgesTurnsBackOnTheCurve) {
    // 3 ms down: the tone never reaches full level and never steps (no click).
    static int16_t samples[4800];
    TermTone tone = {};
    const TermToneEdge edges[] = {{480, 588}, {480 + 144, 0}};
    TermToneRender(&tone, edges, 2, samples, 4800);
    int peak = 0, step = 0;
    for (int i = 1; i < 4800; i++) {
        peak = std::max(peak, abs(samples[i]));
        step = std::max(step, abs(samples[i] - samples[i - 1]));
    }
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 9830 / 2);
    EXPECT_LT(step, 9830 / 8);  // the sine's own slope at this level; a cut would be a step of the level
    for (int i = 480 + 2 * 144 + 1; i < 4800; i++) ASSERT_EQ(samples[i], 0) << i;
}

TEST(TermKeying, EdgesAreTakenInChunksAsIfWhole) {
    // Rendered in pieces of 97 frames, with an edge already behind when it arrives (it starts at once),
    // the samples are those of one whole render.
    static int16_t whole[9600], pieces[9600];
    TermTone a = {}, b = {};
    const TermToneEdge edges[] = {{1000, 588}, {3000, 0}, {5000, 588}, {7000, 0}};
    TermToneRender(&a, edges, 4, whole, 9600);
    int used = 0;
    for (int at = 0; at < 9600; at += 97) used += TermToneRender(&b, edges + used, 4 - used, pieces + at, std::min(97, 9600 - at));
    EXPECT_EQ(used, 4);
    for (int i = 0; i < 9600; i++) ASSERT_EQ(whole[i], pieces[i]) << i;
    // Key times become frames on the stream's clock, rounded to the nearest frame.
    EXPECT_EQ(TermToneFrameOf(1000000 + 20000, 1000000), 960u);
    EXPECT_EQ(TermToneFrameOf(1000000 + 10, 1000000), 0u);
    EXPECT_EQ(TermToneFrameOf(1000000 + 11, 1000000), 1u);
    EXPECT_EQ(TermToneFrameOf(999000, 1000000), 0u);
}

TEST(TermKeying, TheSidetoneDeviceOpensAndClosesQuietly) {
    // "null" plays into nothing (the thread runs); a device that does not exist gives no tone and no
    // message. Either way the tone stops and the thread ends when asked.
    for (const char* device : {"null", "keylog_no_such_device"}) {
        static const char* name;
        name = device;
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            setenv("KEYLOG_SOUND", name, 1);
            TermSound(SoundReady);
            TermSound(SoundStart);
            TermSpeaker(588, RealUs());
            struct timespec ts = {0, 50 * 1000 * 1000};
            nanosleep(&ts, nullptr);
            TermSpeaker(0, RealUs());
            TermSound(SoundStop);
            TermSoundSilence();
            uint64_t t0 = RealUs();
            TermSoundStop();
            TermSoundStop();
            fprintf(stderr, "%d", RealUs() - t0 < 1000000);
        });
        ASSERT_EQ(r.end, EndReturned) << device << r.err;
        EXPECT_EQ(r.err, "1") << device;
    }
}

namespace {

// How often the sidetone's process has gone to sleep so far (-1 when there is none).
long SidetoneSleeps() {
    int pid = TermSoundProcessId();
    if (pid <= 0) return -1;
    char path[64], line[128];
    snprintf(path, sizeof path, "/proc/%d/status", pid);
    FILE* f = fopen(path, "r");
    long n = -1;
    while (f && fgets(line, sizeof line, f))
        if (sscanf(line, "voluntary_ctxt_switches: %ld", &n) == 1) break;
    if (f) fclose(f);
    return n;
}

}  // namespace

TEST(TermKeying, TheSidetoneStreamsOnlyFromTheStartOfAMessageToItsEnd) {
    // On ALSA's "null" device: readied, the sidetone's process sleeps; a message's stream wakes it
    // every few milliseconds; stopped, it sleeps again until the next message.
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        setenv("KEYLOG_SOUND", "null", 1);
        TermSound(SoundReady);
        struct timespec ts = {0, 300 * 1000 * 1000};
        nanosleep(&ts, nullptr);
        long a = SidetoneSleeps();
        nanosleep(&ts, nullptr);
        long ready = SidetoneSleeps() - a;
        TermSound(SoundStart);
        TermSpeaker(588, RealUs() + 25000);
        TermSpeaker(0, RealUs() + 65000);
        nanosleep(&ts, nullptr);
        long b = SidetoneSleeps();
        nanosleep(&ts, nullptr);
        long streaming = SidetoneSleeps() - b;
        TermSound(SoundStop);
        struct timespec tail = {0, 700 * 1000 * 1000};
        nanosleep(&tail, nullptr);  // the tail: the last sound heard
        long c = SidetoneSleeps();
        nanosleep(&ts, nullptr);
        long stopped = SidetoneSleeps() - c;
        fprintf(stderr, "%d %d %d %d", a >= 0, ready < 3, streaming > 30, stopped < 3);
        TermSoundStop();
        if (a < 0 || ready >= 3 || streaming <= 30 || stopped >= 3)
            fprintf(stderr, " (sleeps: ready %ld, streaming %ld, stopped %ld)", ready, streaming, stopped);
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    if (r.err.rfind("0 ", 0) == 0) GTEST_SKIP() << "no sidetone process: no ALSA \"null\" device here";
    EXPECT_EQ(r.err, "1 1 1 1");
}

TEST(TermKeying, PreciseWaitsNeverEndEarly) {
    TermTimingStart();
    uint64_t worst = 0;
    for (int i = 0; i < 40; i++) {
        uint64_t deadline = RealUs() + 100 + (uint64_t)(i * 73 % 3000);
        TermSleepUntilUs(deadline);
        uint64_t now = RealUs();
        ASSERT_GE(now, deadline) << i;
        worst = std::max(worst, now - deadline);
    }
    // A deadline already past returns at once.
    uint64_t t0 = RealUs();
    TermSleepUntilUs(t0 - 1000);
    EXPECT_LT(RealUs() - t0, 1000u);
    RecordProperty("worst_late_us", (int)worst);
    TermTimingIdle();  // the rest of the tests run at the normal priority
}

TEST(TermKeying, KeysTypedDuringAPreciseWaitKeepTheirOwnTimes) {
    // Standard input is a pipe: Esc at once and "x" 60 ms later, while the program waits 150 ms for
    // the keying. Read only after the wait, the two bytes would meet as Alt+X; read as they come, they
    // are Esc and x. An Esc with "x" right behind it stays Alt+X.
    for (int gapMs : {60, 0}) {
        static int gap;
        gap = gapMs;
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            int p[2];
            if (pipe(p) != 0 || dup2(p[0], 0) < 0) abort();
            std::thread typist([&p] {
                if (write(p[1], "\033", 1) != 1) abort();
                std::this_thread::sleep_for(std::chrono::milliseconds(gap));
                if (write(p[1], "x", 1) != 1) abort();
            });
            TermSleepUntilUs(RealUs() + 150000);
            typist.join();
            TermTimingIdle();
            if (KeyDecoderDeadline() != 0) KeyDecoderTimeout(KeyDecoderDeadline());
            while (KeyQueueCount() > 0) fprintf(stderr, "%d ", KeyRead());
        });
        ASSERT_EQ(r.end, EndReturned) << r.err;
        EXPECT_EQ(r.err, gapMs ? "27 120 " : "0 45 ") << gapMs;
    }
}

TEST(TermKeying, TheRealTimePriorityLastsOnlyWhileKeying) {
    // Where the system grants it, the first precise wait takes the lowest real-time priority and the
    // end of the keying gives it back; KEYLOG_REALTIME=0 keeps the normal class throughout.
    for (bool off : {false, true}) {
        static bool realTimeOff;
        realTimeOff = off;
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            if (realTimeOff) setenv("KEYLOG_REALTIME", "0", 1);
            else unsetenv("KEYLOG_REALTIME");
            struct sched_param param = {};
            param.sched_priority = 1;
            bool grantable = sched_setscheduler(0, SCHED_FIFO, &param) == 0;
            param.sched_priority = 0;
            sched_setscheduler(0, SCHED_OTHER, &param);
            TermTimingStart();
            TermSleepUntilUs(RealUs() + 500);
            int keying = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
            TermTimingIdle();
            int after = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
            fprintf(stderr, "%d %d", keying == (grantable && !realTimeOff ? SCHED_FIFO : SCHED_OTHER),
                    after == SCHED_OTHER);
        });
        ASSERT_EQ(r.end, EndReturned) << r.err;
        EXPECT_EQ(r.err, "1 1") << (off ? "KEYLOG_REALTIME=0" : "default");
    }
}

/* ------------------------------------------------ the port held alone, never left keyed */

namespace {

// Waits up to two seconds for the lines to read want.
bool LinesBecome(int fd, int want) {
    for (int i = 0; i < 200; i++) {
        if (Lines(fd) == want) return true;
        usleep(10000);
    }
    return false;
}

// A child that opens COM1 on the test device through the port layer, keys it down and waits to be
// killed; it tells the parent through ready whether the open worked ('1') or the port was held ('b').
pid_t KeyDownChild(int ready) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    setenv("KEYLOG_COM1", TestSerial(), 1);
    char device[64];
    int result = TermPortOpen(PortCom, 1, device, sizeof device);
    if (result == PortOpened) TermPortWrite(3);
    char c = result == PortOpened ? '1' : result == PortBusy ? 'b' : '0';
    if (write(ready, &c, 1) != 1) _exit(3);
    for (;;) pause();
}

// Waits up to ten seconds for a process to ignore SIGINT (the guard has set up its signals).
bool IgnoresInterrupt(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    for (int i = 0; i < 1000; i++) {
        FILE* f = fopen(path, "r");
        char line[256];
        unsigned long long mask = 0;
        while (f && fgets(line, sizeof line, f))
            if (sscanf(line, "SigIgn: %llx", &mask) == 1) break;
        if (f) fclose(f);
        if (mask & (1ull << (SIGINT - 1))) return true;
        usleep(10000);
    }
    return false;
}

// Reads the child's one-byte answer.
char ChildAnswer(int fd) {
    char c = 0;
    if (read(fd, &c, 1) != 1) return 0;
    return c;
}

}  // namespace

TEST(TermKeying, TheGuardDropsTheLinesWhenItsPipeClosesAndOnlyThen) {
    int watch = OpenWatcher();
    if (watch < 0) GTEST_SKIP() << TestSerial() << " is no working serial port here";
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    int port = open(TestSerial(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(port, 0);
    pid_t guard = fork();
    if (guard == 0) {
        close(p[1]);
        TermPortGuard(port, p[0], PortCom, 0);
    }
    close(p[0]);
    int keyed = TIOCM_DTR | TIOCM_RTS;
    ioctl(port, TIOCMSET, &keyed);
    ASSERT_EQ(Lines(watch), keyed);
    // Signals of the terminal do not end it: the lines stay as the program keys them.
    ASSERT_TRUE(IgnoresInterrupt(guard));
    kill(guard, SIGINT);
    kill(guard, SIGHUP);
    usleep(100000);
    EXPECT_EQ(waitpid(guard, nullptr, WNOHANG), 0);
    EXPECT_EQ(Lines(watch), keyed);
    // The pipe closes (the program is gone): the lines go low and the guard ends.
    close(p[1]);
    int status = -1;
    ASSERT_EQ(waitpid(guard, &status, 0), guard);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Lines(watch), 0);
    close(port);
    close(watch);
}

// A watcher on the test device and a first keyer that has opened COM1 on it and keyed down; the test
// is skipped where the machine has no such device or another program holds it.
class TermKeyingPort : public ::testing::Test {
  protected:
    int watch = -1, answer[2] = {-1, -1};
    pid_t first = 0;

    void SetUp() override {
        watch = OpenWatcher();
        if (watch < 0) GTEST_SKIP() << TestSerial() << " is no working serial port here";
        ASSERT_EQ(pipe(answer), 0);
        char c = StartKeyer(&first);
        if (c == 'b') GTEST_SKIP() << TestSerial() << " is held by another program";
        ASSERT_EQ(c, '1');
    }
    void TearDown() override {
        Kill(first);
        for (int fd : {answer[0], answer[1], watch})
            if (fd >= 0) close(fd);
    }
    // Starts a keyer child and gives its answer.
    char StartKeyer(pid_t* pid) {
        *pid = KeyDownChild(answer[1]);
        return ChildAnswer(answer[0]);
    }
    // Kills a keyer child with SIGKILL, as nothing can catch.
    static void Kill(pid_t& pid) {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = 0;
    }
};

TEST_F(TermKeyingPort, AKeylogKilledDuringAKeyDownLeavesTheLinesLow) {
    // The watcher holds the device open, so the kernel's own hang-up at the last close never comes:
    // only the guard can drop the lines.
    EXPECT_EQ(Lines(watch), TIOCM_DTR | TIOCM_RTS);  // key down: DTR, and RTS for the transmitter
    Kill(first);
    EXPECT_TRUE(LinesBecome(watch, 0)) << "lines " << Lines(watch);
}

TEST_F(TermKeyingPort, ASecondOpenerFindsThePortInUseAndLeavesItsLinesAlone) {
    // The first keys down, the second is told the port is in use; then the first goes, and the
    // second's open must not have raised the lines.
    pid_t second = 0;
    EXPECT_EQ(StartKeyer(&second), 'b');
    Kill(second);
    Kill(first);
    EXPECT_TRUE(LinesBecome(watch, 0));
    // The first is gone: the port is free again once its guard has ended too (at once after the lines).
    pid_t third = 0;
    char c = 0;
    for (int i = 0; i < 200 && (c = StartKeyer(&third)) == 'b'; i++) {
        Kill(third);
        usleep(10000);
    }
    EXPECT_EQ(c, '1');
    Kill(third);
    EXPECT_TRUE(LinesBecome(watch, 0));
}

TEST(TermKeying, AMessageThatStartsAsTheLastStreamClosesKeepsItsFirstEdges) {
    // On ALSA's "null" device: messages of one tone, each asked for at a different moment around
    // the close of the one before (its tail is heard some 20-40 ms after its stop). Every edge the
    // sidetone was given is rendered.
    static char timeline[64];
    snprintf(timeline, sizeof timeline, "/tmp/keylog-timeline-%d", (int)getpid());
    unlink(timeline);
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        setenv("KEYLOG_SOUND", "null", 1);
        setenv("KEYLOG_SOUND_TIMELINE", timeline, 1);
        TermSound(SoundReady);
        struct timespec settle = {0, 300 * 1000 * 1000};
        nanosleep(&settle, nullptr);
        for (int round = 0; round < 24; round++) {
            uint64_t t = RealUs();
            TermSound(SoundStart);
            TermSpeaker(588, t + 25000);
            TermSpeaker(0, t + 35000);
            TermSound(SoundStop);
            struct timespec gap = {0, (long)(40 + round * 3) * 1000 * 1000};  // 40-109 ms: across the close
            nanosleep(&gap, nullptr);
        }
        struct timespec tail = {0, 500 * 1000 * 1000};
        nanosleep(&tail, nullptr);
        fprintf(stderr, "%d", TermSoundProcessId() > 0);
        TermSoundStop();
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    if (r.err != "1") GTEST_SKIP() << "no sidetone process: no ALSA \"null\" device here";
    FILE* f = fopen(timeline, "r");
    ASSERT_NE(f, nullptr);
    std::vector<unsigned long long> given, rendered;
    char what[32];
    unsigned long long us;
    long long extra;
    while (fscanf(f, "%31s %llu %lld", what, &us, &extra) == 3) {
        if (strcmp(what, "edge") == 0 || strcmp(what, "edge-ahead") == 0) given.push_back(us);
        if (strcmp(what, "sounded") == 0) rendered.push_back(us);
        EXPECT_STRNE(what, "skipped");
    }
    fclose(f);
    if (!getenv("KEEP")) unlink(timeline);
    EXPECT_EQ(given.size(), 48u);
    for (unsigned long long e : given) EXPECT_NE(std::find(rendered.begin(), rendered.end(), e), rendered.end()) << e;
}
