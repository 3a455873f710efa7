// Signals on the terminal: a resize wakes the key wait; a signal that ends the
// process puts the terminal back first, with signal-safe calls only (the saved
// settings and a prepared string of reset bytes), so the shell is usable after
// a kill or a crash.
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "platform/keying/term_devices.h"
#include "platform/keying/term_keying.h"
#include "platform/terminal/term_state.h"

// Signals that end the process with exit code 128 + the signal: every one whose default is to end it.
static const int EndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
#ifdef SIGPWR
                                 SIGPWR,
#endif
};
// Signals that end the process as they would by default (a core dump where enabled).
static const int CrashSignals[] = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU};
// Signals that would end the process for a failed write: ignored, so the write fails with an error
// code that the file layer reports (a broken pipe to the sound server, a file-size limit on the log).
static const int WriteSignals[] = {SIGPIPE, SIGXFSZ};

/* ------------------------------------------------------------ restoring */

// Writes bytes straight to the terminal, whole.
void TermWriteAll(const char* bytes, int len) {
    while (len > 0) {
        ssize_t n = write(1, bytes, (size_t)len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        len -= (int)n;
    }
}

// Puts the keying port (its executor stopped first), the tone and the terminal back from a signal handler; only the first restore does anything.
void TermRestoreFromSignal() {
    TermKeyingHalt();
    TermPortRelease();
    TermSoundSilence();
    if (!Term.active) return;
    Term.active = 0;
    TermWriteAll(Term.resetBytes, Term.resetLen);
    tcsetattr(0, TCSANOW, &Term.saved);
}

/* ------------------------------------------------------------- handlers */

// A resize (or a continue after a stop): note it and wake the key wait.
static void OnResize(int) {
    int saved = errno;
    Term.resized = 1;
    if (Term.wakePipe[1] >= 0 && write(Term.wakePipe[1], "w", 1) < 0) {
        // a full pipe already holds a wake-up
    }
    errno = saved;
}

// A request to end: restore the terminal and end with 128 + the signal.
static void OnEnd(int sig) {
    TermRestoreFromSignal();
    _exit(128 + sig);
}

// A crash or a quit: restore the terminal, then let the signal do what it does by default.
static void OnCrash(int sig) {
    TermRestoreFromSignal();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Installs one handler with every other signal blocked while it runs.
static void Catch(int sig, void (*handler)(int), int flags) {
    struct sigaction sa;
    sa.sa_handler = handler;
    sigfillset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

// Installs the handlers that restore the terminal on signals and wake the wait on a resize.
void TermInstallSignals() {
    Catch(SIGWINCH, OnResize, SA_RESTART);
    Catch(SIGCONT, OnResize, SA_RESTART);
    for (int sig : EndSignals) Catch(sig, OnEnd, 0);
    for (int sig : CrashSignals) Catch(sig, OnCrash, SA_RESETHAND);
    for (int sig : WriteSignals) signal(sig, SIG_IGN);
}
