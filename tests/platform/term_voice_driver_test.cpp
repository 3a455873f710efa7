// The voice keyer's driver on the program's side with a real sound process on ALSA's "null" device
// (which takes a message's frames at once: a long PTT lead keeps the message in hand instead): PTT is
// raised and released around each message by the program; a sound process that dies in the middle of
// a message releases PTT at once and costs that message only (the next one starts a new process); a
// sound process that stops answering releases PTT a bounded while after the message's own end.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>
#include <vector>

#include "platform/monotonic.h"
#include "platform/port.h"
#include "platform/sound/term_alsa.h"
#include "platform/keying/term_devices.h"
#include "platform/sound/term_voice.h"
#include "platform/voice.h"
#include "tests/harness/harness.h"

namespace {

// Writes a 16-bit PCM mono WAV at 16 kHz lasting ms.
void WriteWav(const char* path, int ms) {
    FILE* f = fopen(path, "wb");
    if (!f) return;
    int rate = 16000, frames = rate / 1000 * ms;
    uint32_t data = (uint32_t)frames * 2, riff = 36 + data, fmt = 16, byteRate = (uint32_t)rate * 2, r = (uint32_t)rate;
    uint16_t pcm = 1, channels = 1, align = 2, bits = 16;
    fwrite("RIFF", 1, 4, f), fwrite(&riff, 4, 1, f), fwrite("WAVEfmt ", 1, 8, f), fwrite(&fmt, 4, 1, f);
    fwrite(&pcm, 2, 1, f), fwrite(&channels, 2, 1, f), fwrite(&r, 4, 1, f), fwrite(&byteRate, 4, 1, f);
    fwrite(&align, 2, 1, f), fwrite(&bits, 2, 1, f), fwrite("data", 1, 4, f), fwrite(&data, 4, 1, f);
    std::vector<int16_t> x((size_t)frames, 3000);
    fwrite(x.data(), 2, x.size(), f);
    fclose(f);
}

// Sleeps ms.
void Nap(int ms) {
    struct timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000};
    nanosleep(&ts, nullptr);
}

// Waits up to ms for the device to be idle; the milliseconds it took (-1 when it never was).
long UntilIdle(int ms) {
    uint64_t t0 = MonotonicUs();
    while (MonotonicUs() - t0 < (uint64_t)ms * 1000) {
        if (VoiceCurrent().phase == VoiceIdle) return (long)((MonotonicUs() - t0) / 1000);
        Nap(2);
    }
    return -1;
}

// The PTT plans of a COM port: RTS on, all lines off, the usual lead or the longest.
const VoicePtt ComPtt = {true, 2, 0, 25, false};
const VoicePtt LongLead = {true, 2, 0, VoiceLeadMaxMs, false};

// The port values the run wrote, in order.
std::vector<int> Values(const HarnessResult& r) {
    std::vector<int> v;
    for (auto& m : r.port) v.push_back((int)m.value);
    return v;
}

}  // namespace

TEST(TermVoiceDriver, ASoundProcessThatDiesReleasesPttAtOnceAndTheNextMessageStartsANewOne) {
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        setenv("KEYLOG_VOICE", "null", 1);
        WriteWav("F1.wav", 2000);
        WriteWav("F2.wav", 300);
        char device[64];
        PortOpen(PortCom, 1, device, sizeof device);
        TermVoiceInstall();
        VoiceReady();
        Nap(300);
        int first = TermSoundProcessId();
        VoicePlayFile("F1.wav", &LongLead);
        Nap(500);
        if (VoiceCurrent().phase != VoicePlaying) {
            fprintf(stderr, "skip");  // no "null" device: nothing plays
            return;
        }
        kill(first, SIGKILL);
        long released = UntilIdle(1000);
        fprintf(stderr, "released after %ld ms, failures %u;", released, VoiceCurrent().failures);
        VoicePlayFile("F2.wav", &ComPtt);
        int second = TermSoundProcessId();  // started by the request itself
        long played = UntilIdle(2000);
        fprintf(stderr, " a new process %d, played in %ld ms, failures %u", second > 0 && second != first, played,
                VoiceCurrent().failures);
        VoiceShutdown();
        TermSoundStop();
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    if (r.err == "skip") GTEST_SKIP() << "no ALSA \"null\" device here";
    int released = -1, failures = -1, fresh = -1, played = -1, after = -1;
    ASSERT_EQ(sscanf(r.err.c_str(), "released after %d ms, failures %d; a new process %d, played in %d ms, failures %d",
                     &released, &failures, &fresh, &played, &after),
              5)
        << r.err;
    EXPECT_GE(released, 0);
    EXPECT_LT(released, 100) << "PTT held after the sound process died";
    EXPECT_EQ(failures, 1) << "the message cut by the death is a failure";
    EXPECT_EQ(fresh, 1);
    EXPECT_GE(played, 25) << "the next message plays with its lead";
    EXPECT_EQ(after, 1) << "and is no failure";
    EXPECT_EQ(Values(r), (std::vector<int>{2, 0, 2, 0}));
}

TEST(TermVoiceDriver, ASoundProcessThatStopsAnsweringReleasesPttABoundedWhileAfterTheMessage) {
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        setenv("KEYLOG_VOICE", "null", 1);
        WriteWav("F1.wav", 500);
        char device[64];
        PortOpen(PortCom, 1, device, sizeof device);
        TermVoiceInstall();
        VoiceReady();
        Nap(300);
        int pid = TermSoundProcessId();
        uint64_t asked = MonotonicUs();
        VoicePlayFile("F1.wav", &LongLead);
        Nap(200);
        if (VoiceCurrent().phase != VoicePlaying) {
            fprintf(stderr, "skip");
            return;
        }
        kill(pid, SIGSTOP);
        long idle = UntilIdle(3000);
        long held = idle < 0 ? -1 : (long)((MonotonicUs() - asked) / 1000);
        unsigned failures = VoiceCurrent().failures;
        kill(pid, SIGCONT);
        VoicePlayFile("F1.wav", &ComPtt);
        long played = UntilIdle(3000);
        fprintf(stderr, "held %ld ms, failures %u; played in %ld ms, failures %u", held, failures, played,
                VoiceCurrent().failures);
        VoiceShutdown();
        TermSoundStop();
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    if (r.err == "skip") GTEST_SKIP() << "no ALSA \"null\" device here";
    int held = -1, failures = -1, played = -1, after = -1;
    ASSERT_EQ(sscanf(r.err.c_str(), "held %d ms, failures %d; played in %d ms, failures %d", &held, &failures, &played,
                     &after),
              4)
        << r.err;
    // The lead, the message, then the bounded wait for its report (0.6 s), and some room.
    EXPECT_GE(held, VoiceLeadMaxMs + 500 + 500);
    EXPECT_LT(held, VoiceLeadMaxMs + 500 + 600 + 250);
    EXPECT_EQ(failures, 1);
    EXPECT_GE(played, 25) << "once it answers again the next message plays with its lead";
    EXPECT_EQ(after, 1);
    EXPECT_EQ(Values(r), (std::vector<int>{2, 0, 2, 0}));
}
