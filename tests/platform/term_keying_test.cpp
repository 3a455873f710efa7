// The terminal backend's keying devices: the port's device names and refusals, the sidetone's
// samples and its quiet absence, and the precise waits.
#include <gtest/gtest.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/keys.h"
#include "platform/port.h"
#include "platform/program.h"
#include "platform/term_devices.h"
#include "tests/harness/harness.h"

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
        bool opened = TermPortOpen(PortCom, 1) || TermPortOpen(PortCom, 2) || TermPortOpen(PortLpt, 1);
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

TEST(TermKeying, TheToneIsA588HzSineThatRisesAndFallsInAMillisecond) {
    TermTone tone = {0.0, 0.0, 0};
    static int16_t samples[48000];
    TermToneFill(&tone, 588, samples, 48000);
    int crossings = 0, peak = 0;
    for (int i = 1; i < 48000; i++) {
        if ((samples[i - 1] < 0) != (samples[i] < 0)) crossings++;
        if (abs(samples[i]) > peak) peak = abs(samples[i]);
    }
    EXPECT_NEAR(crossings, 2 * 588, 2);
    EXPECT_NEAR(peak, 9830, 10);  // 0.3 of full scale
    EXPECT_EQ(samples[0], 0);     // it starts at a zero crossing, at no level
    int early = 0;
    for (int i = 0; i < 24; i++) early = std::max(early, abs(samples[i]));
    EXPECT_LT(early, peak / 2);  // half-way up after half a millisecond at most
    // Off: down to silence within 48 samples, and silent after.
    TermToneFill(&tone, 0, samples, 480);
    for (int i = 48; i < 480; i++) ASSERT_EQ(samples[i], 0) << i;
    EXPECT_NE(samples[10], 0);
}

TEST(TermKeying, TheSidetoneDeviceOpensAndClosesQuietly) {
    // "null" plays into nothing (the thread runs); a device that does not exist gives no tone and no
    // message. Either way the tone stops and the thread ends when asked.
    for (const char* device : {"null", "keylog_no_such_device"}) {
        static const char* name;
        name = device;
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            setenv("KEYLOG_SOUND", name, 1);
            TermSpeaker(588);
            struct timespec ts = {0, 50 * 1000 * 1000};
            nanosleep(&ts, nullptr);
            TermSpeaker(0);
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
