// The sidetone's placing of edges: a message keyed on the headless backend's virtual clock gives the
// key edges (the port's key-down and key-up writes) and the sidetone edges the engine hands over; these
// are rendered into sample buffers (frames from the key times, a write every 2.5 ms), with no device.
// Reported against the key edges: the tone start and end errors (the distance of each tone's
// half-level points from its key edges, less that edge's one constant latency, in microseconds; aim:
// within one sample period, 20.8 us), the constant latency, the rise and fall from 10 % to 90 %, and
// the cost of rendering. Then the key-to-tone offset through the stream's timeline, as the sidetone's
// process renders it, for edges handed over ahead of their instants and at them. The envelope is read
// by mixing the samples down with the carrier, as a receiver would.
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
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
#include "platform/screen.h"
#include "platform/keying/term_devices.h"

// The message: a CQ with the own call, at 48 WpM (the shortest elements) and at 24 WpM.
static const char BenchText[] = "CQ TEST QQ1ABC QQ1ABC TEST";

static void BenchEnd(HeadlessEnd, int) { abort(); }

// The key edges and the sidetone edges of the message at a speed index, on the virtual clock.
struct KeyedMessage {
    std::vector<HeadlessMark> port, speaker;
};
static KeyedMessage KeyMessage(int speedIndex) {
    Headless.onEnd = BenchEnd;
    Headless.portWorks = true;
    Headless.start = {2026, 12, 23, 12, 0, 0};
    HeadlessInstall();
    Keyer.soundOn = true;
    BenchKeyerScreen(speedIndex);
    ClockWait(100);  // the stream's frame 0 stands for a time before the message
    Headless.port.clear();
    Headless.speaker.clear();
    SendMessage(BenchText);
    return {Headless.port, Headless.speaker};
}

// Renders the sidetone edges from the message's start straight on their frames: 2.5 ms a write.
static std::vector<int16_t> Render(const KeyedMessage& m, uint64_t anchorUs) {
    std::vector<TermToneEdge> edges;
    for (auto& e : m.speaker) edges.push_back({TermToneFrameOf(e.us, anchorUs), e.value});
    uint64_t endFrame = TermToneFrameOf(m.port.back().us, anchorUs) + ToneRate / 10;
    std::vector<int16_t> out(endFrame);
    TermTone tone = {};
    size_t used = 0;
    for (uint64_t at = 0; at < endFrame; at += 120) {
        int n = (int)std::min<uint64_t>(120, endFrame - at);
        used += TermToneRender(&tone, edges.data() + used, (int)(edges.size() - used), out.data() + at, n);
    }
    return out;
}

// The envelope between two frames, read as a receiver would: the samples mixed down with the carrier
// (in phase and in quadrature) and averaged over two periods of the mixing product, centred, so a
// ramp's half-level point keeps its place.
struct Peak {
    double frame, level;
};
static std::vector<Peak> Envelope(const std::vector<int16_t>& s, int64_t from, int64_t to) {
    const double w = 6.283185307179586 * SidetoneHz / ToneRate;
    const int half = 41;  // half the window: one period of the carrier, two of the mixing product
    std::vector<Peak> env;
    for (int64_t i = std::max<int64_t>(from, half); i < to && i + half < (int64_t)s.size(); i++) {
        double re = 0, im = 0;
        for (int64_t k = i - half; k <= i + half; k++) re += s[k] * sin(w * k), im += s[k] * cos(w * k);
        env.push_back({(double)i, 2 * sqrt(re * re + im * im) / (2 * half + 1)});
    }
    return env;
}

// The frame where the envelope passes `level`: going up from the start, or down from the end.
static double Passing(const std::vector<Peak>& env, double level, bool up) {
    for (size_t k = 1; k < env.size(); k++) {
        const Peak& a = up ? env[k - 1] : env[env.size() - k];
        const Peak& b = up ? env[k] : env[env.size() - k - 1];
        if (a.level < level && b.level >= level) return a.frame + (b.frame - a.frame) * (level - a.level) / (b.level - a.level);
    }
    return -1;
}

// Renders the message at a speed and reports the errors against its key edges.
static void PlaceEdges(benchmark::State& state, int speedIndex) {
    KeyedMessage m = KeyMessage(speedIndex);
    uint64_t anchorUs = m.port.front().us - 24000;  // the stream's frame 0: the margin and the silence ahead
    std::vector<int16_t> samples;
    for (auto _ : state) {
        samples = Render(m, anchorUs);
        benchmark::DoNotOptimize(samples.data());
    }
    // Key edges as frames (fractional), and each tone's half-level points and 10-90 % times.
    std::vector<double> starts, ends, rises, falls;
    const double full = 0.3 * 32767.0, us = 1e6 / ToneRate;
    for (size_t i = 0; i + 1 < m.port.size(); i++) {
        if (m.port[i].value != KeyingPort.keyDown) continue;
        double down = (m.port[i].us - anchorUs) / us, up = (m.port[i + 1].us - anchorUs) / us;
        int64_t mid = (int64_t)((down + up) / 2);
        std::vector<Peak> head = Envelope(samples, (int64_t)down - 48, mid);
        std::vector<Peak> tail = Envelope(samples, mid, (int64_t)up + ToneRampFrames + 48);
        double rise50 = Passing(head, full / 2, true), fall50 = Passing(tail, full / 2, false);
        rises.push_back(Passing(head, 0.9 * full, true) - Passing(head, 0.1 * full, true));
        falls.push_back(Passing(tail, 0.1 * full, false) - Passing(tail, 0.9 * full, false));
        starts.push_back(rise50 - down);
        ends.push_back(fall50 - up);
    }
    if (starts.empty()) {
        state.SkipWithError("no tones");
        return;
    }
    // Each edge has one constant latency (its half-level point lies half a ramp after it); the errors
    // are the distances from it.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    double startLatency = median(starts), endLatency = median(ends);
    auto worst = [&](const std::vector<double>& v, double latency) {
        double w = 0;
        for (double x : v) w = std::max(w, std::abs(x - latency));
        return w * us;
    };
    state.counters["tones"] = (double)starts.size();
    state.counters["start_err_max_us"] = worst(starts, startLatency);
    state.counters["end_err_max_us"] = worst(ends, endLatency);
    // The shaping's latency, plus the margin and the silence written ahead (the device's own comes on top).
    state.counters["latency_ms"] = startLatency * us / 1000.0 + 24.0;
    state.counters["rise_ms"] = *std::max_element(rises.begin(), rises.end()) * us / 1000.0;
    state.counters["fall_ms"] = *std::max_element(falls.begin(), falls.end()) * us / 1000.0;
    state.counters["audio_s"] = samples.size() / (double)ToneRate;
}

// Renders the message through the stream's timeline as the sound process does (a write of 2.5 ms
// each, the lead ahead of what is heard), each edge handed over comeUs after its instant (negative:
// ahead of it), and reports the key-to-tone offset: each tone's half-level points against its key
// edges on the one monotonic clock, and the worst spread of the lengths.
static void KeyToTone(benchmark::State& state, int speedIndex, int64_t comeUs) {
    KeyedMessage m = KeyMessage(speedIndex);
    const uint64_t zeroUs = m.port.front().us - 30000;  // the stream's frame 0 is heard here
    static TermToneStream stream;
    std::vector<int16_t> samples;
    for (auto _ : state) {
        memset(&stream, 0, sizeof stream);
        TermToneStreamBegin(&stream, zeroUs);
        uint64_t endUs = m.port.back().us + 100000;
        samples.assign((size_t)TermToneFrameOf(endUs, zeroUs), 0);
        size_t next = 0;
        for (size_t at = 0; at < samples.size(); at += 120) {
            uint64_t nowUs = zeroUs + at * 1000000 / ToneRate - ToneLeadUs;
            while (next < m.speaker.size() && (int64_t)(m.speaker[next].us) + comeUs <= (int64_t)nowUs) {
                TermToneStreamAdd(&stream, m.speaker[next].us, m.speaker[next].value, (uint64_t)((int64_t)m.speaker[next].us + comeUs));
                next++;
            }
            TermToneStreamRender(&stream, samples.data() + at, (int)std::min<size_t>(120, samples.size() - at));
        }
        benchmark::DoNotOptimize(samples.data());
    }
    const double full = 0.3 * 32767.0, us = 1e6 / ToneRate;
    std::vector<double> offsets, lengthErrors;
    for (size_t i = 0; i + 1 < m.port.size(); i++) {
        if (m.port[i].value != KeyingPort.keyDown) continue;
        double down = (m.port[i].us - zeroUs) / us, up = (m.port[i + 1].us - zeroUs) / us;
        int64_t mid = (int64_t)((down + up) / 2) + (int64_t)(stream.shiftUs / us);
        std::vector<Peak> head = Envelope(samples, (int64_t)down - ToneRampFrames, mid);
        std::vector<Peak> tail = Envelope(samples, mid, (int64_t)up + (int64_t)(stream.shiftUs / us) + ToneRampFrames + 48);
        double rise50 = Passing(head, full / 2, true), fall50 = Passing(tail, full / 2, false);
        offsets.push_back((rise50 - down) * us);
        offsets.push_back((fall50 - up) * us);
        lengthErrors.push_back(((fall50 - rise50) - (up - down)) * us);
    }
    if (offsets.empty()) {
        state.SkipWithError("no tones");
        return;
    }
    std::sort(offsets.begin(), offsets.end());
    std::sort(lengthErrors.begin(), lengthErrors.end());
    state.counters["offset_min_ms"] = offsets.front() / 1000.0;
    state.counters["offset_max_ms"] = offsets.back() / 1000.0;
    state.counters["length_err_max_us"] = std::max(-lengthErrors.front(), lengthErrors.back());
}

// 24 WpM, each character's edges handed over 30 ms ahead: the tone on the key.
static void BM_KeyToToneAhead24Wpm(benchmark::State& state) { KeyToTone(state, 13, -30000); }
BENCHMARK(BM_KeyToToneAhead24Wpm)->Unit(benchmark::kMillisecond);

// 24 WpM, each edge handed over 0.1 ms after its instant: one constant delay.
static void BM_KeyToToneAtInstant24Wpm(benchmark::State& state) { KeyToTone(state, 13, 100); }
BENCHMARK(BM_KeyToToneAtInstant24Wpm)->Unit(benchmark::kMillisecond);

// 48 WpM: the shortest elements.
static void BM_SidetoneEdges48Wpm(benchmark::State& state) { PlaceEdges(state, 1); }
BENCHMARK(BM_SidetoneEdges48Wpm)->Unit(benchmark::kMillisecond);

// 24 WpM, the speed of the sound-server test.
static void BM_SidetoneEdges24Wpm(benchmark::State& state) { PlaceEdges(state, 13); }
BENCHMARK(BM_SidetoneEdges24Wpm)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
