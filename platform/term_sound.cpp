// The sidetone on the sound card (ALSA). When CW operation begins a small thread starts, opens the
// device once to see that there is one (its libraries and the way to a sound server are then ready),
// and sleeps. A message opens a stream in its transmitter lead and closes it once its last tone has
// been heard: a sound server goes on mixing for a stream that is only stopped, so between messages
// there is no stream at all, and nothing costs.
//
// The keyer hands over its key edges with their times. The thread writes each frame a short margin
// after the key time it stands for, when every edge up to that time is known, so each tone begins
// and ends at the frame of its edge: one constant latency (the margin, the silence written ahead at
// the start and the device's own), no jitter of the keyer or of the thread in the lengths. Rise and
// fall are raised cosines, a shorter element simply turns back on the same curve. The thread keys
// at the keying's real-time priority where the system allows it; the silence written ahead covers
// the scheduling delays of a loaded machine. Without a sound device (or without ALSA at build time)
// there is simply no tone, and nothing is said.
//
// $KEYLOG_SOUND names another ALSA device than "default".
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "platform/backend.h"
#include "platform/term_devices.h"

#if KEYLOG_HAVE_ALSA
#include <alsa/asoundlib.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <time.h>
#endif

/* ------------------------------------------------------------- the tone */

enum {
    ToneEdgeMax = 256,  // edges waiting for the thread (a message keys a few per unit at most)
};
static const double ToneAmplitude = 0.3 * 32767.0;  // well below full scale: a sidetone, not an alarm

// The raised-cosine ramp, one value per frame of the rise.
static float ToneRamp[ToneRampFrames + 1];

// Fills the ramp table once.
static void BuildRamp() {
    if (ToneRamp[ToneRampFrames] != 0.0f) return;
    for (int i = 0; i <= ToneRampFrames; i++) ToneRamp[i] = (float)(0.5 - 0.5 * cos(M_PI * i / ToneRampFrames));
}

// Renders frames samples from tone->frame on: each edge takes effect at its frame (an edge already
// behind takes effect at once); a key-down rises over the ramp, a key-up falls on it from where the
// level stands. Returns how many of the edges were taken.
int TermToneRender(TermTone* tone, const TermToneEdge* edges, int count, int16_t* out, int frames) {
    BuildRamp();
    const double twoPi = 6.283185307179586;
    int used = 0;
    for (int i = 0; i < frames; i++, tone->frame++) {
        while (used < count && edges[used].frame <= tone->frame) {
            tone->on = edges[used].hz > 0;
            if (tone->on) tone->hz = edges[used].hz;
            used++;
        }
        if (tone->on && tone->ramp < ToneRampFrames) tone->ramp++;
        else if (!tone->on && tone->ramp > 0) tone->ramp--;
        if (tone->ramp == 0) {
            out[i] = 0;
            tone->phase = 0.0;  // every tone starts at a zero crossing
            continue;
        }
        out[i] = (int16_t)lrint(ToneAmplitude * ToneRamp[tone->ramp] * sin(tone->phase));
        tone->phase += twoPi * tone->hz / ToneRate;
        if (tone->phase >= twoPi) tone->phase -= twoPi;
    }
    return used;
}

// The frame of a key time on a stream whose frame 0 stands for anchorUs (0 for times before it).
uint64_t TermToneFrameOf(uint64_t us, uint64_t anchorUs) {
    if (us <= anchorUs) return 0;
    return ((us - anchorUs) * ToneRate + 500000u) / 1000000u;
}

// What the keyer asks of the thread: edges in time order, and whether a stream is wanted.
struct TermSoundRequests {
    struct Edge {
        uint64_t us;
        int hz;
    } edges[ToneEdgeMax];
    std::atomic<unsigned> head{0}, tail{0};  // the keyer writes at head, the thread reads at tail
    std::atomic<bool> wanted{false};         // SoundStart: a stream; SoundStop: none after the last edge
    std::atomic<bool> silenced{false};       // a signal asked for silence at once
    std::atomic<int> lastHz{0};              // the tone last asked for (0 off)
    std::atomic<uint64_t> startUs{0};        // when the stream in hand was asked for
};
static TermSoundRequests ToneAsk;

// Queues an edge; a full queue drops it (the thread is far behind; the tone is lost, never the keying).
static void QueueEdge(int hz, uint64_t atUs) {
    unsigned head = ToneAsk.head.load(std::memory_order_relaxed);
    if (head - ToneAsk.tail.load(std::memory_order_acquire) >= ToneEdgeMax) return;
    ToneAsk.edges[head % ToneEdgeMax] = {atUs, hz};
    ToneAsk.head.store(head + 1, std::memory_order_release);
}

#if KEYLOG_HAVE_ALSA

enum {
    ToneMarginUs = 4000,     // a frame is written this long after its key time: its edges are known by then
    TonePrefillUs = 20000,   // silence written ahead when a stream starts: the cushion against delays
    ToneBufferUs = 80000,    // the device buffer
    TonePeriodUs = 5000,     // the device period
    ToneWakeUs = 2500,       // the thread writes this often while a stream runs
    ToneTailMaxUs = 500000,  // after the last tone, the stream waits at most this long for it to be heard
    ToneChunkMax = 4096,     // frames of one write at most
    ToneLateStartUs = 40000, // a stream that starts later than this after it was asked for starts afresh
};

// The sound thread and its device.
struct TermSoundState {
    bool started;  // the thread was started (once for the run, until TermSoundStop)
    pthread_t thread;
    std::atomic<bool> quit{false};
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;  // with wake: the thread's sleep between streams
    pthread_cond_t wake = PTHREAD_COND_INITIALIZER;
    snd_pcm_t* pcm;  // the thread's own
};
static TermSoundState ToneThreadState;

// ALSA's own messages would land on the terminal: a missing device is no news worth telling.
static void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// Monotonic microseconds.
static uint64_t SoundNowUs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

// Sleeps until the monotonic clock reaches us.
static void SoundSleepUntil(uint64_t us) {
    struct timespec ts = {(time_t)(us / 1000000u), (long)(us % 1000000u) * 1000};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// Sets the device up for mono 16-bit playback: the buffer and period above, playback starting once the
// silence written ahead is in; false when it cannot be.
static bool ConfigureToneDevice(snd_pcm_t* pcm) {
    snd_pcm_hw_params_t* hw;
    snd_pcm_sw_params_t* sw;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_sw_params_alloca(&sw);
    unsigned rate = ToneRate, bufferUs = ToneBufferUs, periodUs = TonePeriodUs;
    int dir = 0;
    snd_pcm_uframes_t buffer = 0;
    bool ok = snd_pcm_hw_params_any(pcm, hw) >= 0 &&
              snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
              snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16) >= 0 &&
              snd_pcm_hw_params_set_channels(pcm, hw, 1) >= 0 &&
              snd_pcm_hw_params_set_rate_resample(pcm, hw, 1) >= 0 &&
              snd_pcm_hw_params_set_rate(pcm, hw, rate, 0) >= 0 &&
              snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferUs, &dir) >= 0 &&
              snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodUs, &dir) >= 0 &&
              snd_pcm_hw_params(pcm, hw) >= 0 && snd_pcm_hw_params_get_buffer_size(hw, &buffer) >= 0;
    snd_pcm_uframes_t prefill = (snd_pcm_uframes_t)ToneRate * TonePrefillUs / 1000000u;
    return ok && snd_pcm_sw_params_current(pcm, sw) >= 0 &&
           snd_pcm_sw_params_set_start_threshold(pcm, sw, prefill < buffer ? prefill : buffer) >= 0 &&
           snd_pcm_sw_params(pcm, sw) >= 0;
}

// Opens the device set up for the sidetone; null when there is none (or it refuses the set-up).
static snd_pcm_t* OpenToneDevice() {
    const char* name = getenv("KEYLOG_SOUND");
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, name && *name ? name : "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
    if (!ConfigureToneDevice(pcm)) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

// Writes frames whole; false when the device failed for good.
static bool WriteFrames(snd_pcm_t* pcm, const int16_t* samples, int frames) {
    while (frames > 0) {
        snd_pcm_sframes_t n = snd_pcm_writei(pcm, samples, (snd_pcm_uframes_t)frames);
        if (n < 0) {
            if (snd_pcm_recover(pcm, (int)n, 1) < 0) return false;
            continue;
        }
        samples += n;
        frames -= (int)n;
    }
    return true;
}

// Frames written that the listener has not heard yet (0 when the device cannot say).
static uint64_t FramesUnheard(snd_pcm_t* pcm) {
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm, &delay) < 0 || delay < 0) return 0;
    return (uint64_t)delay;
}

// One stream: frames written on the clock, a margin behind the key time, until a stop was asked,
// every edge is taken, the tone is silent and its last sound has been heard. Returns false when the
// device failed.
static bool RunStream(snd_pcm_t* pcm, uint64_t startUs) {
    static int16_t samples[ToneChunkMax];
    TermToneEdge pending[ToneEdgeMax];
    int pendingCount = 0;
    TermTone tone;
    memset(&tone, 0, sizeof tone);
    if (snd_pcm_prepare(pcm) < 0) return false;
    // Frame 0 stands for the moment the stream was asked for, less the margin and the silence written
    // ahead: however long the device took to start, the frames behind are written at once and every
    // edge keeps its place.
    if (SoundNowUs() > startUs + ToneLateStartUs) startUs = SoundNowUs();  // too late to catch up: start afresh
    uint64_t anchorUs = startUs - ToneMarginUs - TonePrefillUs;
    uint64_t loudUntil = 0;    // the frame after the last one with sound
    uint64_t stoppedAt = 0;    // when the stop was seen (0 while the stream is wanted)
    for (;;) {
        uint64_t nowUs = SoundNowUs();
        // The edges asked for so far, as frames.
        unsigned tail = ToneAsk.tail.load(std::memory_order_relaxed);
        unsigned head = ToneAsk.head.load(std::memory_order_acquire);
        for (; tail != head && pendingCount < ToneEdgeMax; tail++) {
            const auto& e = ToneAsk.edges[tail % ToneEdgeMax];
            pending[pendingCount++] = {TermToneFrameOf(e.us, anchorUs), e.hz};
        }
        ToneAsk.tail.store(tail, std::memory_order_release);
        if (ToneAsk.silenced.exchange(false)) {
            pendingCount = 0;
            tone.on = false;
        }
        // The frames whose key time is a margin past.
        uint64_t upto = TermToneFrameOf(nowUs - ToneMarginUs, anchorUs);
        while (tone.frame < upto) {
            int n = (int)(upto - tone.frame < (uint64_t)ToneChunkMax ? upto - tone.frame : (uint64_t)ToneChunkMax);
            int used = TermToneRender(&tone, pending, pendingCount, samples, n);
            memmove(pending, pending + used, (size_t)(pendingCount - used) * sizeof pending[0]);
            pendingCount -= used;
            if (tone.ramp > 0 || tone.on) loudUntil = tone.frame;
            else
                for (int i = n - 1; i >= 0; i--)
                    if (samples[i] != 0) {
                        loudUntil = tone.frame - (uint64_t)(n - 1 - i);
                        break;
                    }
            if (!WriteFrames(pcm, samples, n)) return false;
        }
        if (ToneAsk.wanted.load()) {
            stoppedAt = 0;
        } else if (pendingCount == 0 && !tone.on && tone.ramp == 0) {
            if (stoppedAt == 0) stoppedAt = nowUs;
            uint64_t heard = tone.frame - FramesUnheard(pcm);
            if ((heard >= loudUntil + ToneRate / 1000 && nowUs - stoppedAt >= TonePrefillUs + ToneMarginUs) ||
                nowUs - stoppedAt > ToneTailMaxUs) {
                snd_pcm_drop(pcm);
                return true;
            }
        }
        if (ToneThreadState.quit.load()) {
            snd_pcm_drop(pcm);
            return true;
        }
        SoundSleepUntil(nowUs + ToneWakeUs);
    }
}

// The thread: the device opened at once to see that there is one (and to have its libraries loaded),
// then opened again for each stream and closed after it: a sound server keeps mixing for an open
// stream even while it is stopped. Between streams the thread sleeps.
static void* ToneThread(void*) {
    pthread_setname_np(pthread_self(), "sidetone");
    if (TermRealTimeAllowed()) {
        struct sched_param param;
        memset(&param, 0, sizeof param);
        param.sched_priority = 1;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    }
    snd_pcm_t* pcm = OpenToneDevice();
    if (!pcm) return nullptr;
    snd_pcm_close(pcm);
    for (;;) {
        pthread_mutex_lock(&ToneThreadState.lock);
        while (!ToneThreadState.quit.load() && !ToneAsk.wanted.load())
            pthread_cond_wait(&ToneThreadState.wake, &ToneThreadState.lock);
        pthread_mutex_unlock(&ToneThreadState.lock);
        if (ToneThreadState.quit.load()) break;
        pcm = OpenToneDevice();
        bool ok = pcm && RunStream(pcm, ToneAsk.startUs.load());
        if (pcm) snd_pcm_close(pcm);
        // A device gone meanwhile (a sound server restarted): this message stays silent, the next tries again.
        if (!ok) ToneAsk.wanted.store(false);
        // Edges that came after the stream's end are old by the next one.
        if (!ToneAsk.wanted.load()) ToneAsk.tail.store(ToneAsk.head.load());
    }
    return nullptr;
}

// Starts the thread with every signal blocked in it, so the program's handlers run on the main thread.
static void StartToneThread() {
    if (ToneThreadState.started) return;
    ToneThreadState.started = true;
    ToneThreadState.quit.store(false);
    snd_lib_error_set_handler(QuietAlsa);
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    if (pthread_create(&ToneThreadState.thread, nullptr, ToneThread, nullptr) != 0) ToneThreadState.started = false;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// Wakes the thread for a stream.
static void WantStream(bool on) {
    if (on && !ToneAsk.wanted.load()) ToneAsk.startUs.store(SoundNowUs());
    pthread_mutex_lock(&ToneThreadState.lock);
    ToneAsk.wanted.store(on);
    pthread_cond_signal(&ToneThreadState.wake);
    pthread_mutex_unlock(&ToneThreadState.lock);
}

// The sidetone at hz, or off for 0, from the key time atUs on. A tone with no stream running (the
// sound switched on during a message) starts one.
void TermSpeaker(int hz, uint64_t atUs) {
    hz = hz > 0 ? hz : 0;
    int before = ToneAsk.lastHz.exchange(hz);
    if (hz == before) return;
    if (!ToneThreadState.started) {
        if (hz == 0) return;
        StartToneThread();
    }
    QueueEdge(hz, atUs);
    if (hz > 0 && !ToneAsk.wanted.load()) WantStream(true);
}

// The stream's steps: the device opened, a stream started for a message, ended after its last edge.
void TermSound(int what) {
    if (what == SoundReady) StartToneThread();
    else if (what == SoundStart && ToneThreadState.started) WantStream(true);
    else if (what == SoundStop && ToneThreadState.started) WantStream(false);
}

// Ends the tone and the thread; the device is closed.
void TermSoundStop() {
    ToneAsk.lastHz.store(0);
    ToneAsk.wanted.store(false);
    if (!ToneThreadState.started) return;
    pthread_mutex_lock(&ToneThreadState.lock);
    ToneThreadState.quit.store(true);
    pthread_cond_signal(&ToneThreadState.wake);
    pthread_mutex_unlock(&ToneThreadState.lock);
    pthread_join(ToneThreadState.thread, nullptr);
    ToneThreadState.started = false;
    ToneAsk.tail.store(ToneAsk.head.load());
}

#else  // no ALSA at build time: no tone

// The sidetone is silent without a sound library.
void TermSpeaker(int hz, uint64_t) { ToneAsk.lastHz.store(hz > 0 ? hz : 0); }

// Nothing to open or stream.
void TermSound(int) {}

// Nothing to stop.
void TermSoundStop() { ToneAsk.lastHz.store(0); }

#endif

// Silences the tone at once; lock-free stores are safe in a signal handler.
void TermSoundSilence() {
    ToneAsk.lastHz.store(0);
    ToneAsk.silenced.store(true);
    ToneAsk.wanted.store(false);
}
