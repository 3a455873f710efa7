// The sound process, from the program's side, and the sidetone's messages to it. The sound server's
// client runs in a process of its own (term_sound_process.cpp): when CW operation begins (or the voice
// keyer is readied) the program starts itself again with a private argument, and hands that process
// the sidetone's messages over a socket that never blocks: a stream for a message, each key edge with
// its instant (ahead of it, or at it), the end of the stream. The voice keyer has a second socket to
// the same process (term_voice.cpp). Nothing the sound server does can hold the program: a message it
// cannot take is dropped (the tone is lost, never the keying), and the end waits for that process a
// short while at most, then ends it.
//
// Without a sound device (or without ALSA at build time) there is simply no tone, and nothing is said.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "platform/backend.h"
#include "platform/monotonic.h"
#include "platform/sound/term_alsa.h"
#include "platform/keying/term_devices.h"
#include "platform/sound/term_voice_process.h"

enum {
    SoundProcessFd = 3,          // the socket's number in the sidetone's process
    SoundEndWaitUs = 50000,      // the end waits this long for that process to go by itself
};

// The program's side of the sidetone.
struct TermSoundClient {
    std::atomic<int> fd{-1};               // the sidetone's socket to the sound process (-1: none)
    std::atomic<int> voiceFd{-1};          // the voice keyer's socket to it (-1: none)
    pid_t process = 0;                     // that process (0: none)
    std::atomic<bool> wanted{false};       // a stream is asked for
    std::atomic<int> lastHz{0};            // the tone last asked for (0 off)
    pthread_mutex_t startLock = PTHREAD_MUTEX_INITIALIZER;  // one start at a time
};
static TermSoundClient SoundSide;

/* -------------------------------------------------- the process's start */

// A program that links the sidetone is also its process: started with the private argument, it
// becomes that process here, before main runs, so neither program's main needs to know of it. The
// arguments after it: the program's process id, and whether the main thread started it (the death
// of the thread that starts a process is what the kernel can signal to it).
__attribute__((constructor)) static void BecomeSoundProcess(int argc, char** argv, char**) {
    if (argc < 4 || strcmp(argv[1], TERM_SOUND_PROCESS_ARG) != 0) return;
    if (strcmp(argv[3], "1") == 0) prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != (pid_t)atol(argv[2])) _exit(0);  // the program ended before this
    TermSoundProcessRun(SoundProcessFd);
}

// Starts the sidetone's process, once; false when it cannot be started. posix_spawn runs nothing of
// the program in the child (no fork handlers, the program's signal handlers reset before any signal
// is let in): the socket becomes fd 3, nothing else of the program's stays open (not the port, not
// the guard's pipe), and the terminal is not its to touch.
[[maybe_unused]] static bool StartSoundProcess() {
    if (SoundSide.fd.load() >= 0) return true;
    pthread_mutex_lock(&SoundSide.startLock);
    int sv[2], vv[2] = {-1, -1};
    if (SoundSide.fd.load() < 0 && socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) == 0 &&
        (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, vv) == 0 || (close(sv[0]), close(sv[1]), false))) {
        char arg[] = TERM_SOUND_PROCESS_ARG, name[] = "sidetone", parent[24], fromMain[] = "0";
        snprintf(parent, sizeof parent, "%ld", (long)getpid());
        if (syscall(SYS_gettid) == getpid()) fromMain[0] = '1';
        char* argv[] = {name, arg, parent, fromMain, nullptr};
        posix_spawn_file_actions_t files;
        posix_spawnattr_t attr;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, sv[1], SoundProcessFd);  // the same number: kept open across exec
        posix_spawn_file_actions_adddup2(&files, vv[1], TermVoiceProcessFd);
        for (int i = 0; i < 3; i++) posix_spawn_file_actions_addopen(&files, i, "/dev/null", O_RDWR, 0);
        posix_spawn_file_actions_addclosefrom_np(&files, TermVoiceProcessFd + 1);
        posix_spawnattr_init(&attr);
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        pid_t pid = 0;
        bool started = posix_spawn(&pid, "/proc/self/exe", &files, &attr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attr);
        close(sv[1]);
        close(vv[1]);
        if (started) {
            SoundSide.process = pid;
            SoundSide.voiceFd.store(vv[0]);
            SoundSide.fd.store(sv[0]);
        } else {
            close(sv[0]);
            close(vv[0]);
        }
    }
    pthread_mutex_unlock(&SoundSide.startLock);
    return SoundSide.fd.load() >= 0;
}

// Hands the process one message, never waiting (safe in a signal handler); a message it cannot
// take now is dropped.
static void Tell(int what, int hz, uint64_t us) {
    int fd = SoundSide.fd.load();
    if (fd < 0) return;
    TermSoundMessage m = {us, hz, what};
    if (send(fd, &m, sizeof m, MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {
        // full (the process is far behind) or gone (no device): the tone is lost, never the keying
    }
}

/* ------------------------------------------------------------ the entries */

#if KEYLOG_HAVE_ALSA

// Asks for a stream, or says it is no longer wanted.
static void WantStream(bool on) {
    SoundSide.wanted.store(on);
    Tell(on ? SoundMessageStart : SoundMessageStop, 0, MonotonicUs());
}

// The sidetone at hz, or off for 0, from the key time atUs on (now or ahead). A tone with no stream
// asked for (the sound switched on during a message) asks for one.
void TermSpeaker(int hz, uint64_t atUs) {
    hz = hz > 0 ? hz : 0;
    int before = SoundSide.lastHz.exchange(hz);
    if (hz == before) return;
    if (SoundSide.fd.load() < 0) {
        if (hz == 0) return;
        StartSoundProcess();
    }
    if (hz > 0 && !SoundSide.wanted.load()) WantStream(true);
    Tell(SoundMessageEdge, hz, atUs);
}

// The stream's steps: the process started (it tries the device), a stream started for a message,
// ended after its last edge.
void TermSound(int what) {
    if (what == SoundReady) StartSoundProcess();
    else if (what == SoundStart && SoundSide.fd.load() >= 0) WantStream(true);
    else if (what == SoundStop && SoundSide.fd.load() >= 0) WantStream(false);
}

#else  // no ALSA at build time: no tone

// The sidetone is silent without a sound library.
void TermSpeaker(int hz, uint64_t) { SoundSide.lastHz.store(hz > 0 ? hz : 0); }

// Nothing to open or stream.
void TermSound(int) {}

#endif

// Waits up to waitUs for the sound process pid to end by itself, then ends it; never long.
static void EndSoundProcess(pid_t pid, int waitUs) {
    if (pid <= 0) return;
    for (int waited = 0;; waited += 5000) {
        pid_t w = waitpid(pid, nullptr, WNOHANG);
        if (w == pid || (w < 0 && errno == ECHILD)) return;  // ECHILD: reaped already (SIGCHLD ignored)
        if (w < 0 && errno == EINTR) continue;
        if (waited >= waitUs) break;
        struct timespec ts = {0, 5 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
    kill(pid, SIGKILL);  // held by a stalled sound server
    for (int tries = 0; tries < 40; tries++) {
        pid_t w = waitpid(pid, nullptr, WNOHANG);
        if (w == pid || (w < 0 && errno != EINTR)) return;
        struct timespec ts = {0, 5 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
}

// Ends the tone and the sidetone's process: the socket closed, the process given a moment to go
// by itself (it has nothing to finish), then ended; never more than a fraction of a second.
void TermSoundStop() {
    SoundSide.lastHz.store(0);
    SoundSide.wanted.store(false);
    pthread_mutex_lock(&SoundSide.startLock);
    int fd = SoundSide.fd.exchange(-1);
    int voice = SoundSide.voiceFd.exchange(-1);
    pid_t pid = SoundSide.process;
    SoundSide.process = 0;
    pthread_mutex_unlock(&SoundSide.startLock);
    if (fd < 0) return;
    shutdown(fd, SHUT_RDWR);  // the process sees the end even while a forked child still holds a copy
    close(fd);
    if (voice >= 0) {
        shutdown(voice, SHUT_RDWR);
        close(voice);
    }
    EndSoundProcess(pid, SoundEndWaitUs);
}

// The voice keyer's socket to the sound process, the process started first when start is set and there
// is none (from the program's main thread: its end is what the kernel signals to that process); -1
// when there is none.
int TermSoundVoiceSocket(bool start) {
    if (start) StartSoundProcess();
    return SoundSide.voiceFd.load();
}

// The sound process behind the voice socket voice has ended (or stopped answering): its sockets
// closed and it ended, so the next use starts a new one. Nothing when voice is no longer its socket.
void TermSoundForget(int voice) {
    pthread_mutex_lock(&SoundSide.startLock);
    pid_t pid = 0;
    int fd = -1;
    if (voice >= 0 && SoundSide.voiceFd.load() == voice) {
        SoundSide.voiceFd.store(-1);
        fd = SoundSide.fd.exchange(-1);
        pid = SoundSide.process;
        SoundSide.process = 0;
        SoundSide.lastHz.store(0);
        SoundSide.wanted.store(false);
    }
    pthread_mutex_unlock(&SoundSide.startLock);
    if (pid == 0 && fd < 0) return;
    if (fd >= 0) close(fd);
    shutdown(voice, SHUT_RDWR);
    close(voice);
    EndSoundProcess(pid, 0);
}

// Silences the tone at once; only calls safe in a signal handler.
void TermSoundSilence() {
    SoundSide.lastHz.store(0);
    SoundSide.wanted.store(false);
    Tell(SoundMessageSilence, 0, 0);
}

// The sidetone's process, for tests (0 while there is none).
int TermSoundProcessId() { return SoundSide.fd.load() >= 0 ? (int)SoundSide.process : 0; }
