// The sidetone on the sound card (ALSA). One small thread, started at the first tone, keeps the
// device fed with short periods of a sine or of silence, so the tone follows the key within a few
// milliseconds; the programs themselves stay single-threaded and only set the wanted tone. Each
// change rises or falls over one millisecond, so the keying does not click. When there is no sound
// device (or the build has no ALSA) there is simply no tone, and nothing is said.
//
// $KEYLOG_SOUND names another ALSA device than "default".
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include <atomic>

#include "platform/term_devices.h"

#if KEYLOG_HAVE_ALSA
#include <alsa/asoundlib.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#endif

enum {
    ToneRate = 48000,      // frames per second
    ToneLatencyUs = 6000,  // what the device buffers ahead: the delay between a key change and the tone
    ToneRampFrames = 48,   // one millisecond of rise or fall
    ToneChunkMax = 1024,   // frames of one write at most
};

// What the program wants to hear: the tone in Hz, 0 for silence.
static std::atomic<int> ToneWanted{0};

// One step of the generator: fills frames of a mono 16-bit buffer with the tone at hz (0 silence),
// its level moving towards the wanted one over the ramp; phase and level carry over between calls.
void TermToneFill(TermTone* tone, int hz, int16_t* out, int frames) {
    const double amplitude = 0.3 * 32767.0, twoPi = 6.283185307179586;
    double target = hz > 0 ? 1.0 : 0.0, step = 1.0 / ToneRampFrames;
    if (hz > 0) tone->hz = hz;
    for (int i = 0; i < frames; i++) {
        if (tone->level < target) tone->level = fmin(target, tone->level + step);
        else if (tone->level > target) tone->level = fmax(target, tone->level - step);
        out[i] = (int16_t)lrint(amplitude * tone->level * sin(tone->phase));
        tone->phase += twoPi * tone->hz / ToneRate;
        if (tone->phase >= twoPi) tone->phase -= twoPi;
        if (tone->level == 0.0) tone->phase = 0.0;  // every tone starts at a zero crossing
    }
}

#if KEYLOG_HAVE_ALSA

// The sound thread and its device.
struct TermSoundState {
    bool started;               // the thread was started (once for the run)
    pthread_t thread;
    std::atomic<bool> stop{false};
};
static TermSoundState TermSound;

// ALSA's own messages would land on the terminal: a missing device is no news worth telling.
static void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// Monotonic microseconds.
static uint64_t SoundNowUs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

// Opens the device for mono 16-bit playback with a short buffer; null when there is none.
static snd_pcm_t* OpenToneDevice(snd_pcm_uframes_t* period) {
    const char* name = getenv("KEYLOG_SOUND");
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, name && *name ? name : "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
    snd_pcm_uframes_t buffer = 0;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, ToneRate, 1, ToneLatencyUs) < 0 ||
        snd_pcm_get_params(pcm, &buffer, period) < 0 || *period == 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    if (*period > ToneChunkMax) *period = ToneChunkMax;
    return pcm;
}

// The thread: periods of tone or silence until told to stop. A device that takes samples faster
// than they play (a plugin that does not wait) is paced by the clock.
static void* ToneThread(void*) {
    snd_pcm_uframes_t period = 0;
    snd_pcm_t* pcm = OpenToneDevice(&period);
    if (!pcm) return nullptr;
    static int16_t samples[ToneChunkMax];
    TermTone tone = {0.0, 0.0, 0};
    uint64_t startUs = SoundNowUs(), playedUs = 0;
    while (!TermSound.stop.load()) {
        TermToneFill(&tone, ToneWanted.load(), samples, (int)period);
        snd_pcm_sframes_t n = snd_pcm_writei(pcm, samples, period);
        if (n < 0) {
            if (snd_pcm_recover(pcm, (int)n, 1) < 0) break;
            startUs = SoundNowUs();
            playedUs = 0;
            continue;
        }
        playedUs += (uint64_t)n * 1000000u / ToneRate;
        uint64_t elapsed = SoundNowUs() - startUs;
        if (playedUs > elapsed + 2 * ToneLatencyUs) {
            uint64_t ahead = playedUs - elapsed - ToneLatencyUs;
            struct timespec ts = {(time_t)(ahead / 1000000u), (long)(ahead % 1000000u) * 1000};
            nanosleep(&ts, nullptr);
        }
    }
    snd_pcm_drop(pcm);
    snd_pcm_close(pcm);
    return nullptr;
}

// Starts the thread with every signal blocked in it, so the program's handlers run on the main thread.
static void StartToneThread() {
    TermSound.started = true;
    snd_lib_error_set_handler(QuietAlsa);
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    if (pthread_create(&TermSound.thread, nullptr, ToneThread, nullptr) != 0) TermSound.started = false;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// The sidetone at hz, or off for 0.
void TermSpeaker(int hz) {
    ToneWanted.store(hz > 0 ? hz : 0);
    if (hz > 0 && !TermSound.started) StartToneThread();
}

// Ends the tone and the thread; the device is closed.
void TermSoundStop() {
    ToneWanted.store(0);
    if (!TermSound.started) return;
    TermSound.stop.store(true);
    pthread_join(TermSound.thread, nullptr);
    TermSound.started = false;
}

#else  // no ALSA at build time: no tone

// The sidetone is silent without a sound library.
void TermSpeaker(int hz) { ToneWanted.store(hz > 0 ? hz : 0); }

// Nothing to stop.
void TermSoundStop() { ToneWanted.store(0); }

#endif

// Silences the tone; a lock-free store is safe in a signal handler.
void TermSoundSilence() { ToneWanted.store(0); }
