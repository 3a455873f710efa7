// The voice keyer on the sound card (ALSA), in a thread of its own. The thread is the executor of a
// message's timeline: it opens a stream when the message is asked for, raises PTT, writes the file's
// frames from the end of the PTT lead on (read in pieces with libsndfile: nothing big
// is held in memory), and once the device reports every frame heard (what the sound server still
// holds included) it closes the stream and drops PTT. A stop, a new message or the end of the
// program wakes it at once; every other wait of the thread is a few milliseconds. Between messages
// no stream is open, as with the sidetone, so a silent keyer costs nothing.
//
// The device rate and channels are the file's: ALSA's plug layer (or the sound server) converts them
// for the card. Recording reads the microphone into one buffer of at most 30 s of mono.
//
// $KEYLOG_VOICE names the ALSA device that feeds the transmitter (else $KEYLOG_SOUND, else "default");
// $KEYLOG_MIC the one recorded from ("default").
#include "platform/term_voice.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "platform/port.h"
#include "platform/rig.h"
#include "platform/voice.h"

#if KEYLOG_HAVE_ALSA
#include <alsa/asoundlib.h>
#include <pthread.h>
#include <signal.h>
#include <sndfile.h>
#include <time.h>

enum {
    VoiceBufferUs = 120000,   // the device buffer: a late wake-up of the thread is no gap
    VoicePeriodUs = 10000,    // the device period
    VoiceWakeUs = 4000,       // the thread looks at the device this often while a message plays
    VoiceChunkFrames = 2048,  // frames read and written at once at most
    VoiceTailMaxUs = 2000000, // the device may take this long to report the last frame heard
};

// What the program asks of the thread: one request at a time, the newest wins.
enum VoiceAskKind { AskNone, AskPlayFile, AskPlaySamples, AskStop, AskRecord, AskRecordStop, AskQuit };
struct VoiceAsk {
    int kind;               // a VoiceAskKind
    char path[1024];        // AskPlayFile: the file
    const int16_t* mono;    // AskPlaySamples: the samples (the program keeps them until the end)
    size_t frames;          // AskPlaySamples: their count; AskRecord: the most to record
    int rate;               // AskPlaySamples, AskRecord: frames a second
    VoicePtt ptt;           // AskPlayFile: PTT around the message
    uint64_t atUs;          // when it was asked
};

// The thread, its requests and what it publishes.
struct TermVoiceState {
    bool started;                 // the thread runs
    pthread_t thread;
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;  // guards ask, pending, taken and takenFrames
    pthread_cond_t wake;          // a request for the thread (on the monotonic clock, as every wait here)
    pthread_cond_t done;          // a recording handed over
    VoiceAsk ask;                 // the request waiting
    bool pending;                 // ask holds one
    int16_t* taken;               // a finished recording for recordStop
    size_t takenFrames;
    bool handed;                  // the recording was handed over
    std::atomic<int> phase{VoiceIdle};
    std::atomic<uint64_t> endUs{0};
    std::atomic<unsigned> failures{0};
    std::atomic<uint64_t> recorded{0};
    bool pttHeld;                 // the thread's own: PTT is raised
    uint8_t pttOff;               // the thread's own: the value that releases it
    bool pttCat;                  // the thread's own: PTT is raised through the radio's CAT
};
static TermVoiceState TermVoice;

// ALSA's own messages would land on the terminal.
static void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// Monotonic microseconds.
static uint64_t VoiceNowUs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

// The device named by a variable, else by a second one, else "default".
static const char* DeviceName(const char* first, const char* second) {
    const char* name = getenv(first);
    if ((!name || !*name) && second) name = getenv(second);
    return name && *name ? name : "default";
}

/* ------------------------------------------------------------ requests */

// Hands a request to the thread (replacing one not yet taken) and wakes it; phase, when not negative,
// is published with it, so the thread's end of the message before cannot overwrite it.
static void Ask(const VoiceAsk& ask, int phase = -1) {
    pthread_mutex_lock(&TermVoice.lock);
    if (phase >= 0) TermVoice.phase.store(phase);
    TermVoice.ask = ask;
    TermVoice.pending = true;
    pthread_cond_signal(&TermVoice.wake);
    pthread_mutex_unlock(&TermVoice.lock);
}

// Waits for a request until untilUs (0: no end); true with it in out when one came.
static bool TakeAsk(VoiceAsk* out, uint64_t untilUs) {
    pthread_mutex_lock(&TermVoice.lock);
    if (!TermVoice.pending && untilUs > 0) {
        struct timespec ts = {(time_t)(untilUs / 1000000u), (long)(untilUs % 1000000u) * 1000};
        pthread_cond_timedwait(&TermVoice.wake, &TermVoice.lock, &ts);
    } else {
        while (!TermVoice.pending) pthread_cond_wait(&TermVoice.wake, &TermVoice.lock);
    }
    bool got = TermVoice.pending;
    if (got) *out = TermVoice.ask;
    TermVoice.pending = false;
    pthread_mutex_unlock(&TermVoice.lock);
    return got;
}

// The thread is done with what it was asked: idle, unless a new request is already waiting.
static void PublishIdle() {
    pthread_mutex_lock(&TermVoice.lock);
    if (!TermVoice.pending) TermVoice.phase.store(VoiceIdle);
    pthread_mutex_unlock(&TermVoice.lock);
}

/* -------------------------------------------------------------- the PTT */

// PTT on for a message (nothing when it already is); with CAT it returns once the radio has taken it,
// false when the radio did not within VoicePttAnswerMs (PTT then counts as raised, so PttOff drops it).
static bool PttOn(const VoicePtt& ptt) {
    if (!ptt.port || TermVoice.pttHeld) return true;
    TermVoice.pttOff = ptt.off;
    TermVoice.pttCat = ptt.cat;
    TermVoice.pttHeld = true;
    if (ptt.cat) return RigPtt(true, VoicePttAnswerMs) >= 0;
    PortWrite(ptt.on);
    return true;
}

// PTT released.
static void PttOff() {
    if (TermVoice.pttHeld && TermVoice.pttCat) RigPtt(false, VoicePttAnswerMs);
    else if (TermVoice.pttHeld) PortWrite(TermVoice.pttOff);
    TermVoice.pttHeld = false;
}

/* ------------------------------------------------------------- playback */

// Opens the voice device for playback at rate with channels; null when it cannot be.
static snd_pcm_t* OpenPlayback(int rate, int channels) {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, DeviceName("KEYLOG_VOICE", "KEYLOG_SOUND"), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return nullptr;
    snd_pcm_hw_params_t* hw;
    snd_pcm_sw_params_t* sw;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_sw_params_alloca(&sw);
    unsigned r = (unsigned)rate, bufferUs = VoiceBufferUs, periodUs = VoicePeriodUs;
    int dir = 0;
    snd_pcm_uframes_t period = 0;
    bool ok = snd_pcm_hw_params_any(pcm, hw) >= 0 &&
              snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
              snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16) >= 0 &&
              snd_pcm_hw_params_set_channels(pcm, hw, (unsigned)channels) >= 0 &&
              snd_pcm_hw_params_set_rate_resample(pcm, hw, 1) >= 0 && snd_pcm_hw_params_set_rate(pcm, hw, r, 0) >= 0 &&
              snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferUs, &dir) >= 0 &&
              snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodUs, &dir) >= 0 && snd_pcm_hw_params(pcm, hw) >= 0 &&
              snd_pcm_hw_params_get_period_size(hw, &period, &dir) >= 0 && snd_pcm_sw_params_current(pcm, sw) >= 0 &&
              snd_pcm_sw_params_set_start_threshold(pcm, sw, period) >= 0 && snd_pcm_sw_params(pcm, sw) >= 0 &&
              snd_pcm_prepare(pcm) >= 0;
    if (!ok) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

// Where a message's frames come from: a file read in pieces, or samples in memory.
struct VoiceSource {
    SNDFILE* file;         // null for samples
    const int16_t* mono;   // the samples
    uint64_t frames;       // the whole length
    uint64_t read;         // frames handed out so far
    int rate, channels;
};

// Opens the source of a request; false when the file cannot be read.
static bool OpenSource(const VoiceAsk& a, VoiceSource* s) {
    memset(s, 0, sizeof *s);
    if (a.kind == AskPlaySamples) {
        s->mono = a.mono;
        s->frames = a.frames;
        s->rate = a.rate;
        s->channels = 1;
        return a.frames > 0;
    }
    SF_INFO info;
    memset(&info, 0, sizeof info);
    s->file = sf_open(a.path, SFM_READ, &info);
    if (!s->file) return false;
    s->frames = info.frames > 0 ? (uint64_t)info.frames : 0;
    s->rate = info.samplerate;
    s->channels = info.channels;
    return s->frames > 0 && s->channels >= 1 && s->channels <= 2;
}

// Fills out with up to n frames of the source and silence after its end; returns the source's frames.
static int ReadSource(VoiceSource* s, int16_t* out, int n) {
    int got = 0;
    if (s->read < s->frames) {
        uint64_t left = s->frames - s->read;
        int want = left < (uint64_t)n ? (int)left : n;
        if (s->file) {
            sf_count_t r = sf_readf_short(s->file, out, want);
            got = r > 0 ? (int)r : 0;
            if (got < want) s->frames = s->read + (uint64_t)got;  // a file cut short ends where it ends
        } else {
            memcpy(out, s->mono + s->read, (size_t)want * sizeof(int16_t));
            got = want;
        }
        s->read += (uint64_t)got;
    }
    memset(out + got * s->channels, 0, (size_t)(n - got) * (size_t)s->channels * sizeof(int16_t));
    return got;
}

// Frames written that the listener has not heard yet.
static uint64_t FramesUnheard(snd_pcm_t* pcm) {
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm, &delay) < 0 || delay < 0) return 0;
    return (uint64_t)delay;
}

// Plays one message: PTT, the lead, the frames, the wait until they are heard. Returns true when a
// request cut it short (then in next), false when it ended by itself or could not play.
static bool RunPlayback(const VoiceAsk& a, VoiceAsk* next) {
    static int16_t chunk[VoiceChunkFrames * 2];
    VoiceSource src;
    snd_pcm_t* pcm = nullptr;
    bool opened = OpenSource(a, &src) && (pcm = OpenPlayback(src.rate, src.channels)) != nullptr;
    bool interrupted = false;
    if (opened) {
        // PTT once the stream is there (a device that fails keys nothing); the whole lead follows it
        // (with CAT, once the radio took it: a radio that does not gets no message).
        uint64_t from = a.atUs;
        bool keyed = true;
        if (a.kind == AskPlayFile && a.ptt.port) {
            bool held = TermVoice.pttHeld;
            keyed = PttOn(a.ptt);
            if (!held) from = VoiceNowUs();
        }
        uint64_t startUs = from + (a.kind == AskPlayFile && a.ptt.port ? (uint64_t)a.ptt.leadMs * 1000 : 0);
        while (keyed && !interrupted && VoiceNowUs() < startUs) interrupted = TakeAsk(next, startUs);
        uint64_t written = 0, tailFrom = 0;
        while (keyed && !interrupted) {
            snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm);
            if (avail < 0) {
                if (snd_pcm_recover(pcm, (int)avail, 1) < 0) break;
                continue;
            }
            while (avail > 0) {
                int n = avail < VoiceChunkFrames ? (int)avail : VoiceChunkFrames;
                ReadSource(&src, chunk, n);
                snd_pcm_sframes_t w = snd_pcm_writei(pcm, chunk, (snd_pcm_uframes_t)n);
                if (w < 0) {
                    if (w != -EAGAIN && snd_pcm_recover(pcm, (int)w, 1) < 0) avail = -1;
                    break;
                }
                written += (uint64_t)w;
                avail -= w;
            }
            if (avail < 0) break;
            uint64_t now = VoiceNowUs();
            if (src.read >= src.frames) {  // every frame is written: wait until the last one is heard
                if (!tailFrom) tailFrom = now;
                if (written - FramesUnheard(pcm) >= src.frames || now - tailFrom > VoiceTailMaxUs) break;
                snd_pcm_state_t st = snd_pcm_state(pcm);
                if (st != SND_PCM_STATE_RUNNING && st != SND_PCM_STATE_PREPARED) break;
                if (st == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm);  // a message shorter than a period
            }
            interrupted = TakeAsk(next, now + (tailFrom ? VoiceWakeUs / 2 : VoiceWakeUs));
        }
        snd_pcm_drop(pcm);
    }
    if (pcm) snd_pcm_close(pcm);
    if (src.file) sf_close(src.file);
    if (!opened) TermVoice.failures.fetch_add(1);
    // A new message keeps the transmitter on; anything else releases it now the audio has stopped.
    bool keepPtt = interrupted && next->kind == AskPlayFile && next->ptt.port;
    if (!keepPtt) PttOff();
    if (!interrupted || (next->kind != AskPlayFile && next->kind != AskPlaySamples)) {
        TermVoice.endUs.store(VoiceNowUs());
        if (!interrupted || next->kind != AskRecord) PublishIdle();
    }
    return interrupted;
}

/* ------------------------------------------------------------ recording */

// Opens the microphone for mono capture at rate; null when it cannot be.
static snd_pcm_t* OpenCapture(int rate) {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, DeviceName("KEYLOG_MIC", nullptr), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0)
        return nullptr;
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    unsigned r = (unsigned)rate, bufferUs = 200000, periodUs = 20000;
    int dir = 0;
    bool ok = snd_pcm_hw_params_any(pcm, hw) >= 0 &&
              snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
              snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16) >= 0 &&
              snd_pcm_hw_params_set_channels(pcm, hw, 1) >= 0 && snd_pcm_hw_params_set_rate_resample(pcm, hw, 1) >= 0 &&
              snd_pcm_hw_params_set_rate(pcm, hw, r, 0) >= 0 &&
              snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferUs, &dir) >= 0 &&
              snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodUs, &dir) >= 0 && snd_pcm_hw_params(pcm, hw) >= 0 &&
              snd_pcm_prepare(pcm) >= 0 && snd_pcm_start(pcm) >= 0;
    if (!ok) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

// Records until a request ends it (then in next) or the device fails; the samples are handed over for
// recordStop whatever ends it.
static bool RunRecording(const VoiceAsk& a, VoiceAsk* next) {
    int16_t* buf = (int16_t*)malloc(a.frames * sizeof(int16_t) + 2);
    size_t got = 0;
    snd_pcm_t* pcm = buf ? OpenCapture(a.rate) : nullptr;
    bool interrupted = false;
    if (!pcm) {
        TermVoice.failures.fetch_add(1);
        PublishIdle();
    }
    while (pcm && !interrupted) {
        if (got < a.frames) {
            snd_pcm_sframes_t n = snd_pcm_readi(pcm, buf + got, (snd_pcm_uframes_t)(a.frames - got));
            if (n > 0) got += (size_t)n;
            else if (n < 0 && n != -EAGAIN && snd_pcm_recover(pcm, (int)n, 1) < 0) break;
            TermVoice.recorded.store(got);
        }
        interrupted = TakeAsk(next, VoiceNowUs() + 10000);
    }
    if (pcm) {
        snd_pcm_drop(pcm);
        snd_pcm_close(pcm);
    }
    pthread_mutex_lock(&TermVoice.lock);
    free(TermVoice.taken);
    TermVoice.taken = buf;
    TermVoice.takenFrames = got;
    TermVoice.handed = true;
    pthread_cond_broadcast(&TermVoice.done);
    pthread_mutex_unlock(&TermVoice.lock);
    if (!interrupted || next->kind != AskPlayFile) PublishIdle();
    return interrupted;
}

/* ------------------------------------------------------------ the thread */

// The thread: the device opened once to see that there is one (its libraries are then loaded), then
// each request carried out as it comes; a request that cuts another short is carried out next.
static void* VoiceThread(void*) {
    pthread_setname_np(pthread_self(), "voice");
    snd_pcm_t* probe = OpenPlayback(VoiceRecordRate, 1);
    if (probe) snd_pcm_close(probe);
    VoiceAsk a, next;
    memset(&a, 0, sizeof a);
    bool have = false;
    for (;;) {
        if (!have) TakeAsk(&a, 0);
        have = false;
        if (a.kind == AskQuit) break;
        if (a.kind == AskPlayFile || a.kind == AskPlaySamples) have = RunPlayback(a, &next);
        else if (a.kind == AskRecord) have = RunRecording(a, &next);
        else if (a.kind == AskRecordStop) {  // nothing was recording: an empty hand-over
            pthread_mutex_lock(&TermVoice.lock);
            TermVoice.handed = true;
            pthread_cond_broadcast(&TermVoice.done);
            pthread_mutex_unlock(&TermVoice.lock);
        }
        if (have && next.kind == AskRecordStop && a.kind == AskRecord) have = false;  // handed over already
        if (have) a = next;
    }
    PttOff();
    PublishIdle();
    return nullptr;
}

// Starts the thread with every signal blocked in it, so the program's handlers run on the main thread.
static void StartVoiceThread() {
    if (TermVoice.started) return;
    TermVoice.started = true;
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&TermVoice.wake, &attr);
    pthread_cond_init(&TermVoice.done, &attr);
    pthread_condattr_destroy(&attr);
    snd_lib_error_set_handler(QuietAlsa);
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    if (pthread_create(&TermVoice.thread, nullptr, VoiceThread, nullptr) != 0) TermVoice.started = false;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

/* ------------------------------------------------------------- entries */

// Readies the device.
static void TermVoiceReady() { StartVoiceThread(); }

// Plays a checked file with PTT.
static bool TermVoicePlayFile(const char* path, const VoicePtt* ptt) {
    StartVoiceThread();
    if (!TermVoice.started) return false;
    VoiceAsk a;
    memset(&a, 0, sizeof a);
    a.kind = AskPlayFile;
    snprintf(a.path, sizeof a.path, "%s", path);
    a.ptt = *ptt;
    a.atUs = VoiceNowUs();
    Ask(a, VoicePlaying);
    return true;
}

// Plays samples without PTT.
static bool TermVoicePlaySamples(const int16_t* mono, size_t frames, int rate) {
    StartVoiceThread();
    if (!TermVoice.started) return false;
    VoiceAsk a;
    memset(&a, 0, sizeof a);
    a.kind = AskPlaySamples;
    a.mono = mono;
    a.frames = frames;
    a.rate = rate;
    a.atUs = VoiceNowUs();
    Ask(a, VoicePlaying);
    return true;
}

// Stops the message; the thread drops the stream, then PTT.
static void TermVoiceStopPlaying() {
    if (!TermVoice.started || TermVoice.phase.load() != VoicePlaying) return;
    VoiceAsk a;
    memset(&a, 0, sizeof a);
    a.kind = AskStop;
    Ask(a);
}

// The published state.
static VoiceStatus TermVoiceStatus() {
    return {TermVoice.phase.load(), TermVoice.endUs.load(), TermVoice.failures.load(), TermVoice.recorded.load()};
}

// Starts recording.
static bool TermVoiceRecordStart(int rate, size_t maxFrames) {
    StartVoiceThread();
    if (!TermVoice.started) return false;
    pthread_mutex_lock(&TermVoice.lock);
    free(TermVoice.taken);
    TermVoice.taken = nullptr;
    TermVoice.takenFrames = 0;
    TermVoice.handed = false;
    pthread_mutex_unlock(&TermVoice.lock);
    VoiceAsk a;
    memset(&a, 0, sizeof a);
    a.kind = AskRecord;
    a.frames = maxFrames;
    a.rate = rate;
    TermVoice.recorded.store(0);
    Ask(a, VoiceRecording);
    return true;
}

// Ends the recording and takes its samples; waits at most a second for the thread to hand them over.
static size_t TermVoiceRecordStop(int16_t** mono) {
    *mono = nullptr;
    if (!TermVoice.started) return 0;
    VoiceAsk a;
    memset(&a, 0, sizeof a);
    a.kind = AskRecordStop;
    Ask(a);
    uint64_t until = VoiceNowUs() + 1000000;
    struct timespec ts = {(time_t)(until / 1000000u), (long)(until % 1000000u) * 1000};
    pthread_mutex_lock(&TermVoice.lock);
    while (!TermVoice.handed && pthread_cond_timedwait(&TermVoice.done, &TermVoice.lock, &ts) == 0) {
    }
    size_t frames = 0;
    if (TermVoice.handed) {
        *mono = TermVoice.taken;
        frames = TermVoice.takenFrames;
        TermVoice.taken = nullptr;
        TermVoice.takenFrames = 0;
    }
    pthread_mutex_unlock(&TermVoice.lock);
    return frames;
}

// Ends the thread: the stream dropped and PTT released first.
static void TermVoiceShutdown() {
    if (!TermVoice.started) return;
    VoiceAsk a;
    memset(&a, 0, sizeof a);
    a.kind = AskQuit;
    Ask(a);
    pthread_join(TermVoice.thread, nullptr);
    TermVoice.started = false;
}

static const VoiceDriver TermVoiceDriver = {TermVoiceReady,       TermVoicePlayFile,    TermVoicePlaySamples,
                                            TermVoiceStopPlaying, TermVoiceStatus,      TermVoiceRecordStart,
                                            TermVoiceRecordStop,  TermVoiceShutdown};

// Makes the sound card the voice keyer's device; the thread ends before the terminal's own clean-up.
void TermVoiceInstall() {
    VoiceUseDriver(&TermVoiceDriver);
    atexit(TermVoiceShutdown);
}

#else  // no ALSA at build time: no voice keyer device

// Without a sound library every message says "no sound device".
void TermVoiceInstall() { VoiceUseDriver(nullptr); }

#endif
