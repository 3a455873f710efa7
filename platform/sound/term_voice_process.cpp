// The voice keyer inside the sound process: a thread that serves the voice socket. A message is opened
// when the program asks (the file read with libsndfile in pieces, or the samples of a memory file), its
// stream is set up at the file's rate and channels (ALSA's plug layer or the sound server converts them
// for the card) and the program is told it is ready; the program raises PTT and says when the first
// sample is due, a whole lead later. Once the device reports every frame heard (what the sound server
// still holds included) the stream is closed and the program told, so it drops PTT. A request that
// comes meanwhile (a stop, a new message) cuts the message short at once; every other wait is a few
// milliseconds. Between messages no stream is open. Recording reads the microphone into the memory
// file the program sent, so the samples are the program's the moment the recording ends.
//
// $KEYLOG_VOICE names the ALSA device that feeds the transmitter (else $KEYLOG_SOUND, else "default");
// $KEYLOG_MIC the one recorded from ("default").
#include "platform/sound/term_voice_process.h"

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/monotonic.h"
#include "platform/sound/term_alsa.h"

/* ---------------------------------------------------------- the socket */

// Sends one packet, with a descriptor when fd is not -1.
bool TermVoiceSend(int socket, const void* packet, size_t size, int fd) {
    struct iovec iov = {const_cast<void*>(packet), size};
    struct msghdr msg;
    memset(&msg, 0, sizeof msg);
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(struct cmsghdr) char room[CMSG_SPACE(sizeof(int))];
    if (fd >= 0) {
        memset(room, 0, sizeof room);
        msg.msg_control = room;
        msg.msg_controllen = sizeof room;
        struct cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    for (;;) {
        ssize_t n = sendmsg(socket, &msg, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n == (ssize_t)size) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

// Sends one request.
bool TermVoiceSendRequestOn(int socket, int kind, uint32_t id, uint64_t startUs, uint64_t frames, int rate,
                            const char* path, int fd) {
    if (socket < 0) return false;
    TermVoiceRequest r;
    memset(&r, 0, sizeof r);
    r.kind = kind;
    r.id = id;
    r.startUs = startUs;
    r.frames = frames;
    r.rate = rate;
    if (path) snprintf(r.path, sizeof r.path, "%s", path);
    return TermVoiceSend(socket, &r, sizeof r, fd);
}

// Receives one packet and the descriptor it carries.
long TermVoiceReceive(int socket, void* packet, size_t size, int* fd) {
    *fd = -1;
    struct iovec iov = {packet, size};
    struct msghdr msg;
    memset(&msg, 0, sizeof msg);
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(struct cmsghdr) char room[CMSG_SPACE(sizeof(int))];
    msg.msg_control = room;
    msg.msg_controllen = sizeof room;
    ssize_t n;
    do n = recvmsg(socket, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    while (n < 0 && errno == EINTR);
    for (struct cmsghdr* c = n >= 0 ? CMSG_FIRSTHDR(&msg) : nullptr; c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        int got;
        memcpy(&got, CMSG_DATA(c), sizeof got);
        if (*fd < 0) *fd = got;
        else close(got);  // never more than one is sent
    }
    return n;
}

#if KEYLOG_HAVE_ALSA
#include <pthread.h>
#include <sndfile.h>

enum {
    VoiceBufferUs = 120000,   // the device buffer: a late wake-up of the thread is no gap
    VoicePeriodUs = 10000,    // the device period
    VoiceWakeUs = 4000,       // the thread looks at the device this often while a message plays
    VoiceChunkFrames = 2048,  // frames read and written at once at most
    VoiceGoMaxUs = 1000000,   // an opened message waits this long at most for its start
    VoiceTailMaxUs = 300000,  // the device may take this long to report the last frame heard
};

// The voice part's state (its thread's own).
struct VoiceProcessState {
    int fd;                 // the voice socket
    TermVoiceRequest next;  // a request that cut the one in hand short
    int nextFd;             // the memory file it came with (-1: none)
    bool haveNext;          // next holds one
};
static VoiceProcessState VoiceProc;

// Tells the program what happened to message (or recording) id.
static void Report(int kind, uint32_t id, uint64_t frames = 0, int rate = 0) {
    TermVoiceReport r = {kind, id, frames, rate, MonotonicUs()};
    TermVoiceSend(VoiceProc.fd, &r, sizeof r, -1);
}

// Waits for the next request until untilUs (0: no end); true with it in VoiceProc.next. The program
// gone ends the process: nothing it asked for is wanted any more.
static bool NextRequest(uint64_t untilUs) {
    for (;;) {
        TermVoiceRequest r;
        int fd = -1;
        long n = TermVoiceReceive(VoiceProc.fd, &r, sizeof r, &fd);
        if (n == (long)sizeof r) {
            if (VoiceProc.haveNext && VoiceProc.nextFd >= 0) close(VoiceProc.nextFd);
            VoiceProc.next = r;
            VoiceProc.next.path[sizeof r.path - 1] = 0;
            VoiceProc.nextFd = fd;
            VoiceProc.haveNext = true;
            return true;
        }
        if (fd >= 0) close(fd);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) _exit(0);
        if (n > 0) continue;  // not a request of this program: skipped
        uint64_t now = MonotonicUs();
        if (untilUs && now >= untilUs) return false;
        int ms = untilUs ? (int)((untilUs - now + 999) / 1000) : -1;
        struct pollfd p = {VoiceProc.fd, POLLIN, 0};
        poll(&p, 1, ms);
    }
}

/* ------------------------------------------------------------- playback */

// Where a message's frames come from: a file read in pieces, or samples in a memory file.
struct VoiceSource {
    SNDFILE* file;         // null for samples
    const int16_t* mono;   // the samples (mapped)
    size_t mapped;         // their mapping's size
    uint64_t frames;       // the whole length
    uint64_t read;         // frames handed out so far
    int rate, channels;
};

// Opens the source of a request (fd: the samples' memory file); false when it cannot be read.
static bool OpenSource(const TermVoiceRequest& a, int fd, VoiceSource* s) {
    memset(s, 0, sizeof *s);
    if (fd >= 0) {
        s->mapped = (size_t)a.frames * sizeof(int16_t);
        void* m = s->mapped ? mmap(nullptr, s->mapped, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
        if (m == MAP_FAILED) {
            s->mapped = 0;
            return false;
        }
        s->mono = (const int16_t*)m;
        s->frames = a.frames;
        s->rate = a.rate;
        s->channels = 1;
        return a.rate >= 1000;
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

// Lets go of a source.
static void CloseSource(VoiceSource* s) {
    if (s->file) sf_close(s->file);
    if (s->mapped) munmap(const_cast<int16_t*>(s->mono), s->mapped);
    memset(s, 0, sizeof *s);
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

// Writes the frames of a started message until every one is heard, or a request cuts it short (true).
static bool Sound(snd_pcm_t* pcm, VoiceSource* src) {
    static int16_t chunk[VoiceChunkFrames * 2];
    uint64_t written = 0, tailFrom = 0;
    for (;;) {
        snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm);
        if (avail < 0) {
            if (snd_pcm_recover(pcm, (int)avail, 1) < 0) return false;
            continue;
        }
        while (avail > 0) {
            int n = avail < VoiceChunkFrames ? (int)avail : VoiceChunkFrames;
            ReadSource(src, chunk, n);
            snd_pcm_sframes_t w = snd_pcm_writei(pcm, chunk, (snd_pcm_uframes_t)n);
            if (w < 0) {
                if (w != -EAGAIN && snd_pcm_recover(pcm, (int)w, 1) < 0) return false;
                break;
            }
            written += (uint64_t)w;
            avail -= w;
        }
        uint64_t now = MonotonicUs();
        if (src->read >= src->frames) {  // every frame is written: wait until the last one is heard
            if (!tailFrom) tailFrom = now;
            if (written - FramesUnheard(pcm) >= src->frames || now - tailFrom > VoiceTailMaxUs) return false;
            snd_pcm_state_t st = snd_pcm_state(pcm);
            if (st != SND_PCM_STATE_RUNNING && st != SND_PCM_STATE_PREPARED) return false;
            if (st == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm);  // a message shorter than a period
        }
        if (NextRequest(now + (tailFrom ? VoiceWakeUs / 2 : VoiceWakeUs))) return true;
    }
}

// Plays message a: opened and told, started at the instant the program gives, sounded, closed and
// told. Returns true when a request cut it short (in VoiceProc.next).
static bool RunMessage(const TermVoiceRequest& a, int fd) {
    VoiceSource src;
    snd_pcm_t* pcm = nullptr;
    bool opened = OpenSource(a, fd, &src) &&
                  (pcm = TermAlsaOpenPlayback(TermSoundDeviceName("KEYLOG_VOICE", "KEYLOG_SOUND"), src.rate,
                                              src.channels, VoiceBufferUs, VoicePeriodUs, 0)) != nullptr;
    if (fd >= 0) close(fd);
    if (!opened) {
        if (pcm) snd_pcm_close(pcm);
        CloseSource(&src);
        Report(VoiceToldFailed, a.id);
        return false;
    }
    Report(VoiceToldOpened, a.id, src.frames, src.rate);
    // The start: the program raises PTT first and names the instant of the first sample.
    bool interrupted = false, going = false;
    uint64_t startUs = 0, giveUpUs = MonotonicUs() + VoiceGoMaxUs;
    while (!going && !interrupted) {
        if (!NextRequest(giveUpUs)) break;
        if (VoiceProc.next.kind == VoiceAskGo && VoiceProc.next.id == a.id) {
            going = true;
            startUs = VoiceProc.next.startUs;
            VoiceProc.haveNext = false;
        } else if (VoiceProc.next.kind == VoiceAskGo) {
            VoiceProc.haveNext = false;  // the start of a message no longer in hand
        } else {
            interrupted = true;
        }
    }
    while (going && !interrupted && MonotonicUs() < startUs) interrupted = NextRequest(startUs);
    if (going && !interrupted) interrupted = Sound(pcm, &src);
    snd_pcm_drop(pcm);
    snd_pcm_close(pcm);
    CloseSource(&src);
    Report(VoiceToldDone, a.id);
    if (interrupted && VoiceProc.next.kind == VoiceAskStop) VoiceProc.haveNext = false;  // carried out
    return interrupted && VoiceProc.haveNext;
}

/* ------------------------------------------------------------ recording */

// Records the microphone into the memory file fd until a request ends it (true, in VoiceProc.next) or
// the device fails; the program is told how many frames it holds whatever ends it.
static bool RunRecording(const TermVoiceRequest& a, int fd) {
    size_t size = TermVoiceRecordingData + (size_t)a.frames * sizeof(int16_t);
    void* m = fd >= 0 ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (fd >= 0) close(fd);
    snd_pcm_t* pcm = m != MAP_FAILED ? TermAlsaOpenCapture(TermSoundDeviceName("KEYLOG_MIC", nullptr), a.rate, 200000, 20000)
                                     : nullptr;
    if (!pcm) {
        if (m != MAP_FAILED) munmap(m, size);
        Report(VoiceToldFailed, a.id);
        return false;
    }
    TermVoiceRecordingHead* head = (TermVoiceRecordingHead*)m;
    int16_t* data = (int16_t*)((char*)m + TermVoiceRecordingData);
    size_t got = 0;
    bool interrupted = false;
    while (!interrupted) {
        if (got < a.frames) {
            snd_pcm_sframes_t n = snd_pcm_readi(pcm, data + got, (snd_pcm_uframes_t)(a.frames - got));
            if (n > 0) got += (size_t)n;
            else if (n < 0 && n != -EAGAIN && snd_pcm_recover(pcm, (int)n, 1) < 0) break;
            __atomic_store_n(&head->frames, (uint64_t)got, __ATOMIC_RELEASE);
        }
        interrupted = NextRequest(MonotonicUs() + 10000);
    }
    snd_pcm_drop(pcm);
    snd_pcm_close(pcm);
    munmap(m, size);
    Report(VoiceToldRecorded, a.id, got);
    if (interrupted && VoiceProc.next.kind == VoiceAskRecordStop) VoiceProc.haveNext = false;  // done with
    return interrupted && VoiceProc.haveNext;
}

/* ------------------------------------------------------------ the thread */

// The thread: each request carried out as it comes; a request that cuts another short is next.
static void* VoiceProcessThread(void*) {
    pthread_setname_np(pthread_self(), "voice");
    for (;;) {
        if (!VoiceProc.haveNext) NextRequest(0);
        TermVoiceRequest a = VoiceProc.next;
        int fd = VoiceProc.nextFd;
        VoiceProc.haveNext = false;
        VoiceProc.nextFd = -1;
        if (a.kind == VoiceAskOpen) {
            RunMessage(a, fd);
        } else if (a.kind == VoiceAskRecord) {
            RunRecording(a, fd);
        } else {
            if (fd >= 0) close(fd);
            if (a.kind == VoiceAskReady) {
                // The device opened once: its libraries are loaded before the first message needs them.
                snd_pcm_t* probe = TermAlsaOpenPlayback(TermSoundDeviceName("KEYLOG_VOICE", "KEYLOG_SOUND"), 16000, 1,
                                                        VoiceBufferUs, VoicePeriodUs, 0);
                if (probe) snd_pcm_close(probe);
            } else if (a.kind == VoiceAskRecordStop) {
                Report(VoiceToldRecorded, a.id, 0);  // nothing was recording: an empty hand-over
            } else if (a.kind == VoiceAskStop) {
                Report(VoiceToldDone, a.id);  // nothing plays: stopped already
            }
        }
    }
    return nullptr;
}

// Starts the voice part on the socket fd, in a thread at the normal priority.
void TermVoiceProcessStart(int fd) {
    VoiceProc.fd = fd;
    VoiceProc.nextFd = -1;
    TermAlsaQuiet();
    pthread_t thread;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attr, SCHED_OTHER);
    struct sched_param none;
    memset(&none, 0, sizeof none);
    pthread_attr_setschedparam(&attr, &none);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_create(&thread, &attr, VoiceProcessThread, nullptr);
    pthread_attr_destroy(&attr);
}

#else  // no ALSA at build time: no voice part

// Without a sound library the socket is never served: every message times out as unplayable.
void TermVoiceProcessStart(int) {}

#endif
