// The sidetone's timeline: edges that come ahead sound centred on their instants, edges that come
// at their instants keep one constant delay, a late edge takes effect at once, a stall skips what
// it missed; and, on a sound server the test starts, edges handed over ahead sound on time.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <vector>

#include "platform/backend.h"
#include "platform/keying/term_devices.h"
#include "platform/monotonic.h"

namespace {

const uint64_t Second = 1000000;  // the stream's frame 0 is heard at 1 s on the monotonic clock
const int Half = ToneRampFrames / 2;

// A stream whose frame 0 is heard at 1 s, the device tied to it.
TermToneStream* NewStream() {
    static TermToneStream s;
    memset(&s, 0, sizeof s);
    TermToneStreamBegin(&s, Second);
    return &s;
}

// Renders frames in pieces of 120 (a write every 2.5 ms), queuing each edge when the piece that
// starts at its `cameFrame` is reached, as the sound process does.
struct Arrival {
    uint64_t us;
    int hz;
    uint64_t cameUs;
};
std::vector<int16_t> RenderWithArrivals(TermToneStream* s, const std::vector<Arrival>& arrivals, int frames) {
    std::vector<int16_t> out((size_t)frames);
    size_t next = 0;
    for (int at = 0; at < frames; at += 120) {
        // The moment this piece is written: the lead before it is heard.
        uint64_t nowUs = Second + (uint64_t)at * Second / ToneRate - ToneLeadUs;
        while (next < arrivals.size() && arrivals[next].cameUs <= nowUs) {
            TermToneStreamAdd(s, arrivals[next].us, arrivals[next].hz, arrivals[next].cameUs);
            next++;
        }
        TermToneStreamRender(s, out.data() + at, std::min(120, frames - at));
    }
    return out;
}

// The first and last frames with sound.
std::pair<int, int> Loud(const std::vector<int16_t>& v) {
    int first = -1, last = -1;
    for (int i = 0; i < (int)v.size(); i++)
        if (v[i] != 0) {
            if (first < 0) first = i;
            last = i;
        }
    return {first, last};
}

// The frame of a time after the stream's frame 0, in ms.
int FrameOfMs(double ms) { return (int)(ms * ToneRate / 1000.0 + 0.5); }

}  // namespace

TEST(TermTone, EdgesThatComeAheadSoundCentredOnTheirInstants) {
    // A key-down at 100 ms and a key-up at 140 ms, both handed over 60 ms ahead: the curve of each
    // starts half a ramp before its instant, so its half-level point is on it.
    TermToneStream* s = NewStream();
    std::vector<Arrival> edges = {{Second + 100000, 588, Second + 40000}, {Second + 140000, 0, Second + 40000}};
    std::vector<int16_t> v = RenderWithArrivals(s, edges, FrameOfMs(300));
    auto loud = Loud(v);
    EXPECT_EQ(s->shiftUs, 0);
    // (The first and last few samples of a curve round to 0.)
    EXPECT_NEAR(loud.first, FrameOfMs(100) - Half, 3);
    EXPECT_NEAR(loud.second, FrameOfMs(140) + Half, 3);
    EXPECT_EQ(s->count, 0);
}

TEST(TermTone, EdgesThatComeAtTheirInstantsKeepOneConstantDelay) {
    // Each edge comes 0.2-2 ms after its instant (the keyer's own timing): the first sets the delay
    // (its lateness, the lead, half a ramp and the margin), every tone keeps its exact length.
    const struct {
        double downMs, upMs, lateMs;
    } tones[] = {{100, 140, 0.2}, {180, 300, 2.0}, {340, 380, 1.0}, {420, 540, 0.5}};
    TermToneStream* s = NewStream();
    std::vector<Arrival> edges;
    for (auto& t : tones) {
        edges.push_back({Second + (uint64_t)(t.downMs * 1000), 588, Second + (uint64_t)((t.downMs + t.lateMs) * 1000)});
        edges.push_back({Second + (uint64_t)(t.upMs * 1000), 0, Second + (uint64_t)((t.upMs + t.lateMs) * 1000)});
    }
    std::vector<int16_t> v = RenderWithArrivals(s, edges, FrameOfMs(700));
    int64_t wantShift = 200 + ToneLeadUs + Half * (int64_t)Second / ToneRate + ToneLateMarginUs;
    // (Here the edges are seen once a piece of 2.5 ms is written, not at once as in the process.)
    EXPECT_GE(s->shiftUs, wantShift);
    EXPECT_LE(s->shiftUs, wantShift + 2600);
    // Each tone's sound between its edges moved by the delay: silent just outside, loud just inside.
    int shift = (int)(s->shiftUs * ToneRate / (int64_t)Second);
    for (auto& t : tones) {
        int from = FrameOfMs(t.downMs) + shift - Half, to = FrameOfMs(t.upMs) + shift + Half;
        auto loud = Loud(std::vector<int16_t>(v.begin() + from - 48, v.begin() + to + 48));
        EXPECT_NEAR(loud.first + from - 48, from, 3) << t.downMs;
        EXPECT_NEAR(loud.second + from - 48, to, 3) << t.upMs;
    }
}

TEST(TermTone, AnEdgeBehindWhatIsWrittenTakesEffectAtOnce) {
    // The stream is placed by a first edge that came ahead; a later key-down comes after its frames
    // were written: it starts at the next frame rendered, not at its own.
    TermToneStream* s = NewStream();
    std::vector<Arrival> edges = {{Second + 50000, 588, Second}, {Second + 60000, 0, Second},
                                  {Second + 100000, 588, Second + 110000}, {Second + 150000, 0, Second + 110000}};
    std::vector<int16_t> v = RenderWithArrivals(s, edges, FrameOfMs(300));
    EXPECT_EQ(s->shiftUs, 0);
    // The late key-down came at 110 ms, when the frames up to the lead after it were written: its
    // tone begins with the piece after them.
    const int written = FrameOfMs(110 + ToneLeadUs / 1000);
    int begins = -1;
    for (int i = FrameOfMs(70); i < (int)v.size(); i++)
        if (v[i] != 0) {
            begins = i;
            break;
        }
    EXPECT_GE(begins, written);
    EXPECT_LE(begins, written + 121);
    EXPECT_NEAR(Loud(v).second, FrameOfMs(150) + Half, 6);
}

TEST(TermTone, AStallSkipsToNowApplyingTheMissedEdgesWithoutPlayingThem) {
    // Key down at 100 ms, up at 200 ms, down again at 300 ms; the device stalls from 120 ms to 350 ms.
    TermToneStream* s = NewStream();
    int16_t out[FrameOfMs(400)];
    TermToneStreamAdd(s, Second + 100000, 588, Second);
    TermToneStreamAdd(s, Second + 200000, 0, Second);
    TermToneStreamAdd(s, Second + 300000, 588, Second);
    TermToneStreamAdd(s, Second + 400000, 0, Second);
    TermToneStreamRender(s, out, FrameOfMs(120));
    EXPECT_TRUE(s->tone.on);
    EXPECT_EQ(s->tone.ramp, ToneRampFrames);
    TermToneStreamSkip(s, FrameOfMs(350));
    // Two edges applied (the key is down again), the last one still to come; the tone begins afresh.
    EXPECT_EQ(s->count, 1);
    EXPECT_TRUE(s->tone.on);
    EXPECT_EQ(s->tone.ramp, 0);
    EXPECT_EQ(s->tone.frame, (uint64_t)FrameOfMs(350));
    int n = TermToneStreamRender(s, out, FrameOfMs(50));
    EXPECT_EQ(n, FrameOfMs(50));
    EXPECT_EQ(out[0], 0);  // from silence, no click
    int step = 0;
    for (int i = 1; i < ToneRampFrames; i++) step = std::max(step, abs(out[i] - out[i - 1]));
    EXPECT_LT(step, 9830 / 8);
    EXPECT_EQ(s->count, 0);
    // A skip backwards does nothing.
    uint64_t at = s->tone.frame;
    TermToneStreamSkip(s, FrameOfMs(10));
    EXPECT_EQ(s->tone.frame, at);
}

TEST(TermTone, TheDeviceDelayTiesFramesToInstants) {
    // The next frame handed over (9600) is heard 1000 frames after 2 s: that is where frame 9600 lies.
    TermToneStream* s = NewStream();
    TermToneStreamAnchor(s, 9600, 2 * Second, 1000);
    EXPECT_EQ(TermToneStreamFrameAt(s, 2 * Second + 1000 * Second / ToneRate + 1), 9600);
    EXPECT_EQ(TermToneStreamFrameAt(s, 2 * Second), 8600);
    // A stream is done once its last sound is behind the frame heard, and not before.
    int16_t out[4800];
    TermToneStreamAdd(s, 2 * Second, 588, 2 * Second);
    TermToneStreamAdd(s, 2 * Second + 20000, 0, 2 * Second);
    s->tone.frame = 8600;
    TermToneStreamRender(s, out, 4800);
    EXPECT_FALSE(TermToneStreamDone(s, 8600));
    EXPECT_FALSE(TermToneStreamDone(s, (int64_t)s->loudUntil));
    EXPECT_TRUE(TermToneStreamDone(s, (int64_t)s->loudUntil + ToneRate / 1000));
    // An edge never goes back before the one queued last.
    TermToneStreamAdd(s, 3 * Second, 588, 2 * Second);
    TermToneStreamAdd(s, 2 * Second, 0, 2 * Second);
    EXPECT_EQ(s->edges[s->count - 1].us, 3 * Second);
}

TEST(TermTone, AFullQueueDropsTheEdgeNotTheStream) {
    TermToneStream* s = NewStream();
    for (int i = 0; i < ToneQueueMax; i++) ASSERT_TRUE(TermToneStreamAdd(s, Second + (uint64_t)i * 1000, i % 2 ? 0 : 588, Second));
    EXPECT_FALSE(TermToneStreamAdd(s, 9 * Second, 588, Second));
    EXPECT_EQ(s->count, ToneQueueMax);
}

namespace {

// Sleeps until a monotonic instant.
void SleepUntil(uint64_t us) {
    struct timespec ts = {(time_t)(us / 1000000u), (long)(us % 1000000u) * 1000};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
}

}  // namespace

TEST(TermSoundLive, EdgesHandedOverAheadSoundOnTheirInstants) {
    // Run by the sound-server test (keylog_sidetone.sh), which records what it plays: "PARIS" at
    // 40 ms a unit, a message's stream asked for 25 ms before its first edge, each character's edges
    // handed over in one go 30 ms before it starts, as the keyer plans them.
    if (!getenv("KEYLOG_SOUND_LIVE")) GTEST_SKIP() << "only with the sound-server test's recording";
    const char* letters[] = {"1331", "13", "131", "11", "111"};  // P A R I S: units down per element
    TermSound(SoundReady);
    SleepUntil(MonotonicUs() + 500000);
    uint64_t t = MonotonicUs();
    TermSound(SoundStart);
    t += 25000;
    for (const char* l : letters) {
        SleepUntil(t - 30000);
        uint64_t at = t;
        for (const char* d = l; *d; d++) {
            TermSpeaker(588, at);
            at += (uint64_t)(*d - '0') * 40000;
            TermSpeaker(0, at);
            at += 40000;
        }
        t = at + 80000;  // the character space: three units in all
    }
    SleepUntil(t - 30000);
    TermSound(SoundStop);
    SleepUntil(t + 600000);
    TermSoundStop();
}
