// The sidetone, from the program's side. The sound server's client runs in a process of its own
// (term_sound_process.cpp): when CW operation begins the program starts itself again with a private
// argument, and hands that process its messages over a socket that never blocks: a stream for a
// message, each key edge with its instant (ahead of it, or at it), the end of the stream. Nothing the
// sound server does can hold the program: a message it cannot take is dropped (the tone is lost,
// never the keying), and the end waits for that process a short while at most, then ends it.
//
// Without a sound device (or without ALSA at build time) there is simply no tone, and nothing is said.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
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
#include "platform/term_devices.h"

enum {
    SoundProcessFd = 3,          // the socket's number in the sidetone's process
    SoundEndWaitUs = 200000,     // the end waits this long for that process to go by itself
};

// The program's side of the sidetone.
struct TermSoundClient {
    std::atomic<int> fd{-1};               // the socket to the sidetone's process (-1: none)
    pid_t process = 0;                     // that process (0: none)
    std::atomic<bool> wanted{false};       // a stream is asked for
    std::atomic<int> lastHz{0};            // the tone last asked for (0 off)
    pthread_mutex_t startLock = PTHREAD_MUTEX_INITIALIZER;  // one start at a time
};
static TermSoundClient SoundSide;

/* -------------------------------------------------- the process's start */

// A program that links the sidetone is also its process: started with the private argument, it
// becomes that process here, before main runs, so neither program's main needs to know of it.
__attribute__((constructor)) static void BecomeSoundProcess(int argc, char** argv, char**) {
    if (argc >= 2 && strcmp(argv[1], TERM_SOUND_PROCESS_ARG) == 0) TermSoundProcessRun(SoundProcessFd);
}

// The child's side of the start, between fork and exec (only calls safe there): the socket as fd 3,
// nothing else of the program's open (not the port, not the guard's pipe), no terminal, the death
// of the program's main thread ends it.
[[noreturn]] static void ExecSoundProcess(int fd, pid_t parent, bool fromMainThread, char* const* argv) {
    if (fd == SoundProcessFd) fcntl(fd, F_SETFD, 0);
    else if (dup2(fd, SoundProcessFd) < 0) _exit(127);
    int null = open("/dev/null", O_RDWR);
    for (int i = 0; i < 3; i++)
        if (null >= 0) dup2(null, i);
    syscall(SYS_close_range, SoundProcessFd + 1, ~0U, 0);
    if (fromMainThread) prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(0);
    execv("/proc/self/exe", argv);
    _exit(127);
}

// Starts the sidetone's process, once; false when it cannot be started.
static bool StartSoundProcess() {
    if (SoundSide.fd.load() >= 0) return true;
    pthread_mutex_lock(&SoundSide.startLock);
    if (SoundSide.fd.load() < 0) {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) == 0) {
            char arg[] = TERM_SOUND_PROCESS_ARG, name[] = "sidetone";
            char* argv[] = {name, arg, nullptr};
            pid_t parent = getpid();
            bool fromMainThread = syscall(SYS_gettid) == parent;
            // Every signal blocked until the child has its own: the program's handlers never run in it.
            sigset_t all, old;
            sigfillset(&all);
            pthread_sigmask(SIG_SETMASK, &all, &old);
            pid_t pid = fork();
            if (pid == 0) ExecSoundProcess(sv[1], parent, fromMainThread, argv);
            pthread_sigmask(SIG_SETMASK, &old, nullptr);
            close(sv[1]);
            if (pid > 0) {
                SoundSide.process = pid;
                SoundSide.fd.store(sv[0]);
            } else {
                close(sv[0]);
            }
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

// Monotonic microseconds.
static uint64_t SoundNowUs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

// Asks for a stream, or says it is no longer wanted.
static void WantStream(bool on) {
    SoundSide.wanted.store(on);
    Tell(on ? SoundMessageStart : SoundMessageStop, 0, SoundNowUs());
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

// Ends the tone and the sidetone's process: the socket closed, the process given a moment to go
// by itself (it has nothing to finish), then ended; never more than a fraction of a second.
void TermSoundStop() {
    SoundSide.lastHz.store(0);
    SoundSide.wanted.store(false);
    int fd = SoundSide.fd.exchange(-1);
    if (fd < 0) return;
    close(fd);
    pid_t pid = SoundSide.process;
    SoundSide.process = 0;
    if (pid <= 0) return;
    for (int waited = 0;; waited += 5000) {
        pid_t w = waitpid(pid, nullptr, WNOHANG);
        if (w == pid || (w < 0 && errno == ECHILD)) return;  // ECHILD: reaped already (SIGCHLD ignored)
        if (w < 0 && errno == EINTR) continue;
        if (waited >= SoundEndWaitUs) break;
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

// Silences the tone at once; only calls safe in a signal handler.
void TermSoundSilence() {
    SoundSide.lastHz.store(0);
    SoundSide.wanted.store(false);
    Tell(SoundMessageSilence, 0, 0);
}

// The sidetone's process, for tests (0 while there is none).
int TermSoundProcessId() { return SoundSide.fd.load() >= 0 ? (int)SoundSide.process : 0; }
