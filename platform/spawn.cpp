// Helper processes started by fork and exec of the program itself. Between the fork and the exec the
// child makes only calls that are safe in a child of a threaded program (dup2, open, sigaction,
// close_range, execve): no allocation, no lock, no library state.
#include "platform/spawn.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

// The private first argument that marks a helper's command line; an operator never types it.
static const char SpawnMark[] = "--keylog-helper-process";

enum {
    SpawnMaxFds = 8,    // descriptors a helper may be given
    SpawnMaxArgs = 16,  // words on a helper's command line after its role
};

/* ------------------------------------------------------------- starting */

// The child's side between fork and exec: the descriptors in place, the rest closed, the standard
// streams on /dev/null, the default action for every signal (still blocked), then the program again.
[[noreturn]] static void SpawnChild(char* const* argv, const int* fds, int count) {
    int moved[SpawnMaxFds];
    for (int i = 0; i < count; i++) {  // above every target first, so no target overwrites a source
        moved[i] = fcntl(fds[i], F_DUPFD_CLOEXEC, 3 + count);
        if (moved[i] < 0) _exit(127);
    }
    for (int i = 0; i < count; i++)
        if (dup2(moved[i], 3 + i) < 0) _exit(127);  // the copy at 3 + i is kept across the exec
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) _exit(127);
    for (int fd = 0; fd < 3; fd++)
        if (dup2(null, fd) < 0) _exit(127);
    if (syscall(SYS_close_range, (unsigned)(3 + count), ~0u, 0u) != 0) {
        for (int fd = 3 + count; fd < 65536; fd++) close(fd);
    }
    struct sigaction dflt;
    memset(&dflt, 0, sizeof dflt);
    dflt.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; sig++)
        if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dflt, nullptr);
    extern char** environ;
    execve("/proc/self/exe", argv, environ);
    _exit(127);
}

// Starts a helper of a role with its descriptors; signals stay blocked in the program only for the fork.
pid_t SpawnHelper(const char* role, const char* const* args, const int* fds, int count) {
    if (count < 0 || count > SpawnMaxFds) {
        errno = EINVAL;
        return -1;
    }
    char name[64];
    snprintf(name, sizeof name, "keylog-%s", role);
    const char* argv[SpawnMaxArgs + 4];
    int n = 0;
    argv[n++] = name;
    argv[n++] = SpawnMark;
    argv[n++] = role;
    for (int i = 0; args && args[i] && i < SpawnMaxArgs; i++) argv[n++] = args[i];
    argv[n] = nullptr;
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pid_t pid = fork();
    if (pid == 0) SpawnChild((char* const*)argv, fds, count);
    int error = errno;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = error;
    return pid;
}

/* ------------------------------------------------------------ the helper */

// Runs the role the private argument names; returns when there is none.
void SpawnDispatch(int argc, char** argv, const SpawnRole* roles, int count) {
    if (argc < 3 || strcmp(argv[1], SpawnMark) != 0) return;
    for (int i = 0; i < count; i++)
        if (strcmp(argv[2], roles[i].name) == 0) roles[i].run(argc - 3, argv + 3);
    _exit(127);  // a role this program does not have: nothing of the program may run
}

// Unblocks every signal.
void SpawnUnblockSignals() {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}
