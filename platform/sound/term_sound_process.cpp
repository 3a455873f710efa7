// The sound process: the program started again with a private argument, so the sound server's
// client (ALSA, loaded here only, its plugins, their threads and memory) lives apart from the
// program, and a sound server that stalls can hold nothing but this process. The sidetone has its
// main thread; the voice keyer's part (term_voice_process.cpp), when the program has one, a thread
// and a socket of its own. For the sidetone the main thread reads the program's messages from
// a socket: a stream wanted (a message's transmitter lead), the key edges with their instants
// (ahead of them, or at them), the stream no longer wanted. A stream is open only while a message
// sounds: a sound server goes on mixing for an open stream even while it is stopped.
//
// The device is written without blocking, a short lead ahead of what is heard. Its delay ties the
// stream's frames to the monotonic clock (term_tone.cpp places the edges on that timeline). When the
// device falls off the timeline (a stall of the server, an underrun) the stream starts afresh from
// now: what was missed is applied, not played.
//
// $KEYLOG_SOUND names another ALSA device than "default"; $KEYLOG_SOUND_TIMELINE names a file that
// gets each edge's instant as it comes ("edge-ahead" when it came before it) and each tie of the
// timeline to the device, each edge as it is rendered ("sounded"), for tests.
#include <errno.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "platform/monotonic.h"
#include "platform/sound/term_alsa.h"
#include "platform/keying/term_devices.h"
#include "platform/sound/term_voice_process.h"

#if KEYLOG_HAVE_ALSA
#include <alsa/asoundlib.h>

enum {
    ToneBufferUs = 80000,   // the device buffer
    TonePeriodUs = 5000,    // the device period
    ToneWakeUs = 2500,      // the process writes this often while a stream runs
    ToneChunkMax = 2048,    // frames rendered at once at most
    ToneStartFrames = 48,   // the silence that starts the device
    ToneSlipUs = 3000,      // the device this far off the timeline ...
    ToneSlipCount = 2,      // ... this many times in a row: the timeline moves to the device
    ToneSettleUs = 2000,    // a device started this long ago tells its real delay ...
    ToneSettleOffUs = 200,  // ... and the timeline moves to it when this far off (between two tones)
    ToneTailMaxUs = 500000, // after the last tone, the stream waits at most this long for it to be heard
};

// The process's state.
struct SoundProcessState {
    int fd;                       // the socket from the program
    snd_pcm_t* pcm;               // the device, open only while a stream runs
    bool wanted;                  // a stream is asked for (from a start to a stop)
    TermToneStream stream;        // the timeline and its edges
    int16_t out[ToneChunkMax];    // rendered samples ...
    int outFrom, outTo;           // ... of which these the device has not taken yet
    uint64_t next;                // the frame of the next sample handed to the device
    int slips;                    // measurements in a row with the device off the timeline
    uint64_t startedAt;           // when the device was last started (its first tie to the timeline)
    bool settled;                 // the timeline has been checked on the device since it started
    uint64_t stoppedAt;           // when the stream was last seen done and not wanted (0 otherwise)
    FILE* timeline;               // $KEYLOG_SOUND_TIMELINE, or null
    bool silent;                  // there is no sidetone device: messages are read and dropped
};
static SoundProcessState Sound;

/* --------------------------------------------------------------- device */

// Opens the device set up for the sidetone (mono, started as soon as frames come); null when there is
// none (or it refuses the set-up).
static snd_pcm_t* OpenDevice() {
    return TermAlsaOpenPlayback(TermSoundDeviceName("KEYLOG_SOUND", nullptr), ToneRate, 1, ToneBufferUs, TonePeriodUs, 1);
}

// Hands the rendered samples to the device as far as it takes them: 0, -EAGAIN when it is full, or
// another error.
static int HandOver() {
    while (Sound.outFrom < Sound.outTo) {
        snd_pcm_sframes_t n = snd_pcm_writei(Sound.pcm, Sound.out + Sound.outFrom, (snd_pcm_uframes_t)(Sound.outTo - Sound.outFrom));
        if (n == -EINTR) continue;
        if (n < 0) return (int)n;
        Sound.outFrom += (int)n;
        Sound.next += (uint64_t)n;
    }
    return 0;
}

// Writes the line to the test's timeline file.
static void Note(const char* what, uint64_t a, long long b) {
    if (!Sound.timeline) return;
    fprintf(Sound.timeline, "%s %llu %lld\n", what, (unsigned long long)a, b);
    fflush(Sound.timeline);
}

// Renders frames into the samples to hand over; the timeline file gets each edge rendered.
static void Render(int frames) {
    enum { Told = 64 };
    uint64_t before[Told];
    int count = Sound.stream.count;
    for (int i = 0; Sound.timeline && i < count && i < Told; i++) before[i] = Sound.stream.edges[i].us;
    Sound.outFrom = 0;
    Sound.outTo = TermToneStreamRender(&Sound.stream, Sound.out, frames);
    for (int i = 0; Sound.timeline && i < count - Sound.stream.count && i < Told; i++) Note("sounded", before[i], 0);
}

// Renders and hands over the frames up to the one heard at untilUs; false when the device failed.
static bool Fill(uint64_t untilUs, bool* slipped) {
    int64_t until = TermToneStreamFrameAt(&Sound.stream, untilUs);
    for (;;) {
        int r = HandOver();
        if (r == -EAGAIN) return true;
        if (r == -EPIPE || r == -ESTRPIPE) {
            *slipped = true;
            return true;
        }
        if (r < 0) return false;
        int64_t n = until - (int64_t)Sound.stream.tone.frame;
        if (n <= 0) return true;
        if (n > ToneChunkMax) n = ToneChunkMax;
        // No more than the device takes now: samples rendered and then not taken would hold edges
        // already used up, and a device started afresh would miss them.
        snd_pcm_sframes_t room = snd_pcm_avail_update(Sound.pcm);
        if (room == -EPIPE || room == -ESTRPIPE) {
            *slipped = true;
            return true;
        }
        if (room < 0) return false;
        if (room == 0) return true;
        if (n > room) n = room;
        Render((int)n);
    }
}

// Ties the timeline to what the device says of its delay now.
static void Anchor() {
    snd_pcm_sframes_t delay = 0;
    uint64_t before = MonotonicUs();
    if (snd_pcm_delay(Sound.pcm, &delay) < 0) delay = 0;
    uint64_t at = before + (MonotonicUs() - before) / 2;
    TermToneStreamAnchor(&Sound.stream, Sound.next, at, delay);
    Sound.slips = 0;
    Note("anchor", (uint64_t)Sound.stream.anchorUs, (long long)delay);
}

// (Re)starts playback from now on a device opened afresh (a stalled one may keep stale frames and
// a timeline of its own): the edges of the time missed are applied, not played, the lead is written,
// and the timeline is tied to the device again. False when the device failed.
static bool Restart() {
    if (Sound.pcm) snd_pcm_close(Sound.pcm);  // on a stalled server this waits for it: only this process is held
    Sound.pcm = OpenDevice();
    if (!Sound.pcm) return false;
    int queued = Sound.stream.count;
    TermToneStreamSkip(&Sound.stream, TermToneStreamFrameAt(&Sound.stream, MonotonicUs()));
    Sound.next = Sound.stream.tone.frame;
    // A millisecond of silence starts the device; its delay then ties the timeline before any edge
    // is rendered on it.
    TermToneStreamSkip(&Sound.stream, (int64_t)Sound.stream.tone.frame + ToneStartFrames);
    if (queued > Sound.stream.count) Note("skipped", MonotonicUs(), queued - Sound.stream.count);
    memset(Sound.out, 0, ToneStartFrames * sizeof Sound.out[0]);
    Sound.outFrom = 0;
    Sound.outTo = ToneStartFrames;
    int r = HandOver();
    if (r < 0 && r != -EAGAIN) return false;
    Anchor();
    Sound.startedAt = MonotonicUs();
    Sound.settled = false;
    bool slipped = false;
    return Fill(MonotonicUs() + ToneLeadUs, &slipped);
}

// The frame the device plays now: from its delay, or from the timeline when it cannot say.
static int64_t HeardFrame(uint64_t nowUs) {
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(Sound.pcm, &delay) < 0) return TermToneStreamFrameAt(&Sound.stream, nowUs);
    return (int64_t)Sound.next - (int64_t)delay;
}

// Checks that the device still plays on the timeline. One that has heard everything handed over (it
// stalled, or this process was held longer than the lead) starts afresh from now. One whose delay
// stays off the timeline (a sound server that paused the stream a moment) gets the timeline moved to
// it between two tones: what is written already sounds as late, later edges are in place again, and
// every tone keeps its length.
static bool Keep(uint64_t nowUs, bool slipped) {
    if (slipped || (int64_t)Sound.next < TermToneStreamFrameAt(&Sound.stream, nowUs)) {
        Note("restart", nowUs, 0);
        return Restart();
    }
    int64_t off = (TermToneStreamFrameAt(&Sound.stream, nowUs) - HeardFrame(nowUs)) * 1000000 / ToneRate;
    Sound.slips = off > ToneSlipUs || off < -ToneSlipUs ? Sound.slips + 1 : 0;
    bool silent = !Sound.stream.tone.on && Sound.stream.tone.ramp == 0;  // no tone's length is changed
    // The delay a device tells right after it starts is not yet the one it plays at (up to a few
    // milliseconds off): once it has played a moment the timeline moves to it, between two tones.
    if (!Sound.settled && nowUs >= Sound.startedAt + ToneSettleUs) {
        Sound.settled = true;
        if (silent && (off > ToneSettleOffUs || off < -ToneSettleOffUs)) {
            Note("settle", nowUs, off);
            Anchor();
            return true;
        }
    }
    if (Sound.slips >= ToneSlipCount && silent) {
        Note("slip", nowUs, off);
        Anchor();
    }
    return true;
}

// Opens the device for a stream and starts it; false when there is none.
static bool OpenStream() {
    TermToneStreamBegin(&Sound.stream, MonotonicUs());
    Sound.next = 0;
    Sound.stoppedAt = 0;
    if (Restart()) return true;
    if (Sound.pcm) snd_pcm_close(Sound.pcm);
    Sound.pcm = nullptr;
    return false;
}

// Ends the stream: the device closed, nothing left queued.
static void CloseStream() {
    Note("close", MonotonicUs(), Sound.wanted);
    if (Sound.pcm) {
        snd_pcm_drop(Sound.pcm);
        snd_pcm_close(Sound.pcm);
    }
    Sound.pcm = nullptr;
    Sound.stream.count = 0;
    Sound.outFrom = Sound.outTo = 0;
}

// One turn of a running stream: frames up to the lead, the timeline checked, the end once the last
// tone is heard.
static void Pump() {
    uint64_t now = MonotonicUs();
    bool slipped = false;
    if (!Fill(now + ToneLeadUs, &slipped) || !Keep(now, slipped)) {
        CloseStream();  // a device gone (a sound server ended): this message stays silent, the next tries again
        Sound.wanted = false;
        return;
    }
    if (Sound.wanted || Sound.stream.count > 0 || Sound.stream.tone.on || Sound.stream.tone.ramp > 0) {
        Sound.stoppedAt = 0;
        return;
    }
    if (Sound.stoppedAt == 0) Sound.stoppedAt = now;
    if (TermToneStreamDone(&Sound.stream, HeardFrame(now)) || now - Sound.stoppedAt > ToneTailMaxUs) CloseStream();
}

/* ------------------------------------------------------------- messages */

// Takes one message from the program.
static void Take(const TermSoundMessage& m) {
    uint64_t now = MonotonicUs();
    switch (m.what) {
    case SoundMessageStart:
        Sound.wanted = true;
        break;
    case SoundMessageStop:
        Sound.wanted = false;
        break;
    case SoundMessageSilence:
        Sound.wanted = false;
        Sound.stream.count = 0;
        Sound.stream.tone.on = false;
        Sound.stream.tone.ramp = 0;
        break;
    default:
        // A key-up with no stream is already silent; anything else is queued for the stream.
        if (Sound.pcm || Sound.wanted || m.hz > 0) TermToneStreamAdd(&Sound.stream, m.us, m.hz, now);
        Note(m.us > now ? "edge-ahead" : "edge", m.us, m.hz);
        if (m.hz > 0) Sound.wanted = Sound.wanted || !Sound.pcm;
        break;
    }
}

// Reads every waiting message; false once the program has closed its end.
static bool ReadMessages() {
    for (;;) {
        TermSoundMessage m;
        ssize_t n = recv(Sound.fd, &m, sizeof m, MSG_DONTWAIT);
        if (n == (ssize_t)sizeof m) {
            Take(m);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        return false;  // closed (0) or broken
    }
}

// Takes the keying's real-time priority where the system allows it: the lead covers the scheduling
// delays of a loaded machine.
static void TakePriority() {
    TermTimingStart();
    if (!TermRealTimeAllowed()) return;
    struct sched_param param;
    memset(&param, 0, sizeof param);
    param.sched_priority = 1;
    sched_setscheduler(0, SCHED_FIFO, &param);
}

// The process's life: the voice keyer's part started (when the program has one), the sidetone's
// device tried once (no device: no tone, and without a voice part the process ends), then messages
// and streams until the program closes the socket.
void TermSoundProcessRun(int fd) {
    prctl(PR_SET_NAME, "sidetone", 0, 0, 0);
    signal(SIGPIPE, SIG_IGN);
    Sound.fd = fd;
    TermAlsaLoad();  // without it no device opens: no tone, and the voice keyer's messages fail
    TermAlsaQuiet();
    const char* timeline = getenv("KEYLOG_SOUND_TIMELINE");
    if (timeline && *timeline) Sound.timeline = fopen(timeline, "a");
    // The voice keyer's part serves its own socket in a thread of its own, at the normal priority.
    bool voice = TermVoiceProcessStart != nullptr;
    if (voice) TermVoiceProcessStart(TermVoiceProcessFd);
    TakePriority();
    snd_pcm_t* probe = OpenDevice();
    if (probe) snd_pcm_close(probe);
    else if (!voice) _exit(0);
    else Sound.silent = true;  // no sidetone device: the voice keyer's part may still have one
    for (;;) {
        struct pollfd p = {fd, POLLIN, 0};
        struct timespec wake = {0, ToneWakeUs * 1000};
        if (ppoll(&p, 1, Sound.pcm ? &wake : nullptr, nullptr) < 0 && errno != EINTR) _exit(0);
        if (!ReadMessages()) _exit(0);  // the program has ended: whatever still sounds is cut
        // Edges queued open a stream too: a message asked for and already ended (its stop came
        // with its edges, ahead of them) still sounds whole.
        if ((Sound.wanted || Sound.stream.count > 0) && !Sound.pcm && (Sound.silent || !OpenStream())) {
            Sound.wanted = false;
            Sound.stream.count = 0;
        }
        if (Sound.pcm) Pump();
    }
}

#else  // no ALSA at build time: there is no such process

// Never started without a sound library.
void TermSoundProcessRun(int) { _exit(0); }

#endif
