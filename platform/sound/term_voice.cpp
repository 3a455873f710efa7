// The voice keyer on the sound card, from the program's side. The sound itself is the sound process's
// (term_voice_process.cpp: ALSA, its plugins and libsndfile's reading live there, never in the
// program); the program keeps the keyer's timeline and the PTT. A thread of the program is the
// executor of a message's timeline: it asks the sound process to open the message, raises PTT once
// the stream is there (a device that fails keys nothing), names the instant of the first sample a
// whole lead later, and drops PTT when the sound process reports the last sample heard (what the
// sound server still holds included) or the stop done. Every wait for a report is bounded: a sound
// server that stalls, or a sound process that dies, costs the message (counted a failure) and never
// the transmitter, which is released on time; the next message starts a new sound process.
//
// Samples the program holds (a recording heard back) and the recording itself travel in memory
// files that both processes map, handed over with a request.
#include "platform/sound/term_voice.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "platform/port.h"
#include "platform/rig.h"
#include "platform/voice.h"

#if KEYLOG_HAVE_ALSA
#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/monotonic.h"
#include "platform/sound/term_alsa.h"
#include "platform/sound/term_voice_process.h"
#include "platform/sound/term_voice_state.h"

TermVoiceState TermVoice;

/* ------------------------------------------------------------ requests */

// Hands a request to the thread (replacing one not yet taken) and wakes it; phase, when not negative,
// is published with it, so the thread's end of the message before cannot overwrite it.
void TermVoiceAsk(const VoiceAsk& ask, int phase) {
    pthread_mutex_lock(&TermVoice.lock);
    if (phase >= 0) TermVoice.phase.store(phase);
    TermVoice.ask = ask;
    TermVoice.pending = true;
    pthread_mutex_unlock(&TermVoice.lock);
    uint64_t one = 1;
    if (write(TermVoice.wakeFd, &one, sizeof one) < 0) {
        // the counter is full: the thread is woken already
    }
}

// Takes the request waiting; false when there is none.
static bool TakeAsk(VoiceAsk* out) {
    uint64_t count;
    if (read(TermVoice.wakeFd, &count, sizeof count) < 0) {
        // nothing counted: a request may still be there from before
    }
    pthread_mutex_lock(&TermVoice.lock);
    bool got = TermVoice.pending;
    if (got) *out = TermVoice.ask;
    TermVoice.pending = false;
    pthread_mutex_unlock(&TermVoice.lock);
    return got;
}

// The thread is done with what it was asked: idle, unless a new request is already waiting.
void TermVoicePublishIdle() {
    pthread_mutex_lock(&TermVoice.lock);
    if (!TermVoice.pending) TermVoice.phase.store(VoiceIdle);
    pthread_mutex_unlock(&TermVoice.lock);
}

// Sends a request about id to the sound process (fd: a memory file to hand over, -1 none); false when
// it cannot take it.
bool TermVoiceSendRequest(int kind, uint32_t id, uint64_t startUs, uint64_t frames, int rate, const char* path,
                          int fd) {
    return TermVoiceSendRequestOn(TermVoice.sock, kind, id, startUs, frames, rate, path, fd);
}

// A request of a kind, asked now.
VoiceAsk TermVoiceAskOf(int kind) {
    VoiceAsk a;
    memset(&a, 0, sizeof a);
    a.kind = kind;
    a.atUs = MonotonicUs();
    return a;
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

/* ------------------------------------------------------------ messages */

// The message in hand is over (played out, stopped, or failed): PTT released, the end published.
static void EndMessage(bool failed) {
    PttOff();
    TermVoice.step = StepNone;
    if (failed) TermVoice.failures.fetch_add(1);
    TermVoice.endUs.store(MonotonicUs());
    TermVoicePublishIdle();
}

// Copies the samples to hand over into a memory file; its descriptor, -1 when it cannot be made.
static int SamplesFile(const int16_t* mono, size_t frames) {
    int fd = memfd_create("keylog-voice", MFD_CLOEXEC);
    if (fd < 0) return -1;
    const char* p = (const char*)mono;
    size_t left = frames * sizeof(int16_t);
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            return -1;
        }
        p += n;
        left -= (size_t)n;
    }
    return fd;
}

// Asks the sound process for a new message in place of the one in hand (its PTT kept on when the
// new one wants it too; the sound process reports the old one done).
static void StartMessage(const VoiceAsk& a) {
    TermVoice.id = ++TermVoice.lastId;
    TermVoice.step = StepOpening;
    TermVoice.ptt = a.ptt;
    if (a.kind != AskPlayFile) TermVoice.ptt.port = false;
    TermVoice.askedUs = a.atUs;
    TermVoice.deadlineUs = MonotonicUs() + VoiceOpenMaxUs;
    bool sent;
    if (a.kind == AskPlayFile) {
        sent = TermVoiceSendRequest(VoiceAskOpen, TermVoice.id, 0, 0, 0, a.path);
    } else {
        int fd = SamplesFile(a.mono, a.frames);
        sent = fd >= 0 && TermVoiceSendRequest(VoiceAskOpen, TermVoice.id, 0, a.frames, a.rate, nullptr, fd);
        if (fd >= 0) close(fd);
    }
    if (!sent) EndMessage(true);
}

// The sound process has the message open: PTT now, the first sample a whole lead after it (after the
// asking when PTT is on already from the message before; with CAT after the radio's answer). A radio
// that does not take PTT gets no message: the sound process drops it and PTT off is sent.
static void MessageOpened(const TermVoiceReport& r) {
    uint64_t now = MonotonicUs(), startUs = now;
    if (TermVoice.ptt.port) {
        bool held = TermVoice.pttHeld;
        if (!PttOn(TermVoice.ptt)) {
            TermVoiceSendRequest(VoiceAskStop, TermVoice.id);
            EndMessage(false);
            return;
        }
        now = MonotonicUs();
        uint64_t from = held ? TermVoice.askedUs : now;
        startUs = from + (uint64_t)TermVoice.ptt.leadMs * 1000;
        if (startUs < now) startUs = now;
    }
    uint64_t lengthUs = r.rate > 0 ? r.frames * 1000000u / (uint64_t)r.rate : 0;
    TermVoice.step = StepSounding;
    TermVoice.deadlineUs = startUs + lengthUs + VoiceReportMaxUs;
    if (!TermVoiceSendRequest(VoiceAskGo, TermVoice.id, startUs)) EndMessage(true);
}

/* ------------------------------------------------------------ the thread */

// Carries out a request of the program.
static void TakeRequest(const VoiceAsk& a) {
    TermVoice.sock = TermSoundVoiceSocket(false);  // the sound process the entry started (or a new one)
    switch (a.kind) {
    case AskReady:
        TermVoiceSendRequest(VoiceAskReady, 0);
        break;
    case AskPlayFile:
    case AskPlaySamples:
        StartMessage(a);
        break;
    case AskStop:
        if (TermVoice.step == StepNone) break;
        TermVoice.step = StepStopping;
        TermVoice.deadlineUs = MonotonicUs() + VoiceStopMaxUs;
        if (!TermVoiceSendRequest(VoiceAskStop, TermVoice.id)) EndMessage(false);
        break;
    case AskRecord:
        TermVoiceStartRecording(a);
        break;
    case AskRecordStop:
        if (!TermVoice.recordId) TermVoiceHandedAlready();  // it ended by itself: handed over already
        else if (!TermVoiceSendRequest(VoiceAskRecordStop, TermVoice.recordId)) TermVoiceHandOver(UINT64_MAX);
        else TermVoice.recordDeadlineUs = MonotonicUs() + VoiceHandOverMaxUs;
        break;
    }
}

// Takes a report of the sound process.
static void TakeReport(const TermVoiceReport& r) {
    bool current = TermVoice.step != StepNone && r.id == TermVoice.id;
    switch (r.kind) {
    case VoiceToldOpened:
        if (current && TermVoice.step == StepOpening) MessageOpened(r);
        break;
    case VoiceToldDone:
        if (current && TermVoice.step != StepOpening) EndMessage(false);
        // A message replaced by one without PTT: released now its sound has stopped.
        else if (!current && TermVoice.pttHeld && !(TermVoice.step != StepNone && TermVoice.ptt.port)) PttOff();
        break;
    case VoiceToldFailed:
        if (current) EndMessage(true);
        if (r.id == TermVoice.recordId) {  // the microphone could not be opened
            TermVoice.failures.fetch_add(1);
            TermVoiceHandOver(0);
            if (TermVoice.step == StepNone) TermVoicePublishIdle();
        }
        break;
    case VoiceToldRecorded:
        if (r.id == TermVoice.recordId) {
            TermVoiceHandOver(r.frames);
            if (TermVoice.step == StepNone) TermVoicePublishIdle();
        }
        break;
    }
}

// The sound process has gone (or stopped answering): what it was doing is lost, PTT released, the
// recording handed over as far as it got; the next request starts a new sound process.
static void LoseSoundProcess() {
    if (TermVoice.step != StepNone) EndMessage(true);
    if (TermVoice.recordId) {
        TermVoiceHandOver(UINT64_MAX);
        TermVoicePublishIdle();
    }
    PttOff();
    TermSoundForget(TermVoice.sock);
    TermVoice.sock = -1;
}

// Reads every report waiting; false once the sound process has gone.
static bool ReadReports() {
    for (;;) {
        TermVoiceReport r;
        int fd = -1;
        long n = TermVoiceReceive(TermVoice.sock, &r, sizeof r, &fd);
        if (fd >= 0) close(fd);
        if (n == (long)sizeof r) TakeReport(r);
        else if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        else if (n < 0) return true;
        if (TermVoice.sock < 0) return true;
    }
}

// A deadline has passed: a message whose report is late is given up (PTT released at once, the sound
// process told to stop it); a recording whose samples are late is handed over as far as it got.
static void CheckDeadlines(uint64_t now) {
    if (TermVoice.step != StepNone && now >= TermVoice.deadlineUs) {
        TermVoiceSendRequest(VoiceAskStop, TermVoice.id);
        EndMessage(TermVoice.step != StepStopping);
    }
    if (TermVoice.recordId && TermVoice.recordDeadlineUs && now >= TermVoice.recordDeadlineUs) {
        TermVoiceHandOver(UINT64_MAX);
        TermVoicePublishIdle();
    }
}

// The next instant the thread must look at the clock (0: none).
static uint64_t NextDeadline() {
    uint64_t at = TermVoice.step != StepNone ? TermVoice.deadlineUs : 0;
    if (TermVoice.recordId && TermVoice.recordDeadlineUs && (!at || TermVoice.recordDeadlineUs < at))
        at = TermVoice.recordDeadlineUs;
    return at;
}

// The thread: requests of the program and reports of the sound process, as they come.
static void* VoiceThread(void*) {
    pthread_setname_np(pthread_self(), "voice");
    for (;;) {
        struct pollfd p[2] = {{TermVoice.wakeFd, POLLIN, 0}, {TermVoice.sock, POLLIN, 0}};
        uint64_t at = NextDeadline(), now = MonotonicUs();
        int ms = !at ? -1 : at <= now ? 0 : (int)((at - now + 999) / 1000);
        int n = poll(p, TermVoice.sock >= 0 ? 2 : 1, ms);
        if (n < 0 && errno != EINTR) break;
        if (TermVoice.sock >= 0 && p[1].revents && !ReadReports()) LoseSoundProcess();
        CheckDeadlines(MonotonicUs());
        VoiceAsk a;
        if (!(p[0].revents & POLLIN) || !TakeAsk(&a)) continue;
        if (a.kind == AskQuit) break;
        TakeRequest(a);
    }
    // The end of the program: the sound stopped first (a short while at most), then PTT released.
    if (TermVoice.step != StepNone && TermVoiceSendRequest(VoiceAskStop, TermVoice.id)) {
        uint64_t until = MonotonicUs() + 100000;
        while (TermVoice.sock >= 0 && TermVoice.step != StepNone && MonotonicUs() < until) {
            struct pollfd p = {TermVoice.sock, POLLIN, 0};
            if (poll(&p, 1, 10) > 0 && !ReadReports()) break;
        }
    }
    PttOff();
    TermVoice.step = StepNone;
    TermVoicePublishIdle();
    return nullptr;
}

// Starts the thread with every signal blocked in it, so the program's handlers run on the main thread.
static void StartVoiceThread() {
    if (TermVoice.started) return;
    TermVoice.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (TermVoice.wakeFd < 0) return;
    TermVoice.started = true;
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&TermVoice.done, &attr);
    pthread_condattr_destroy(&attr);
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    if (pthread_create(&TermVoice.thread, nullptr, VoiceThread, nullptr) != 0) TermVoice.started = false;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// Readies the thread and the sound process for a request (from the main thread, which starts the
// sound process when there is none, as after one died); false when there is no thread.
bool TermVoiceReadyForRequest() {
    StartVoiceThread();
    TermSoundVoiceSocket(true);
    return TermVoice.started;
}

/* ------------------------------------------------------------- entries */

// Readies the device: the sound process started, its voice device opened once.
static void TermVoiceReady() {
    if (!TermVoiceReadyForRequest()) return;
    TermVoiceAsk(TermVoiceAskOf(AskReady));
}

// Plays a checked file with PTT.
static bool TermVoicePlayFile(const char* path, const VoicePtt* ptt) {
    if (!TermVoiceReadyForRequest()) return false;
    VoiceAsk a = TermVoiceAskOf(AskPlayFile);
    snprintf(a.path, sizeof a.path, "%s", path);
    a.ptt = *ptt;
    TermVoiceAsk(a, VoicePlaying);
    return true;
}

// Plays samples without PTT.
static bool TermVoicePlaySamples(const int16_t* mono, size_t frames, int rate) {
    if (!TermVoiceReadyForRequest()) return false;
    VoiceAsk a = TermVoiceAskOf(AskPlaySamples);
    a.mono = mono;
    a.frames = frames;
    a.rate = rate;
    TermVoiceAsk(a, VoicePlaying);
    return true;
}

// Stops the message; the sound process drops the stream, then PTT drops.
static void TermVoiceStopPlaying() {
    if (!TermVoice.started || TermVoice.phase.load() != VoicePlaying) return;
    TermVoiceAsk(TermVoiceAskOf(AskStop));
}

// Ends the thread: what plays stopped and PTT released first.
static void TermVoiceShutdown() {
    if (!TermVoice.started) return;
    TermVoiceAsk(TermVoiceAskOf(AskQuit));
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

