// The lock of a log: flock on a kept lock file, with the holder's process id written in it.
#include "platform/lock.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/filefault.h"
#include "platform/files.h"

// The lock this process holds.
static struct {
    int fd;                       // the open lock file, -1 when none is held
    char name[FileNameMax + 1];   // its name
} Lock = {-1, ""};

// Opens the lock file, creating it; a file without write permission is still locked, read-only.
static int LockOpen(const char* name) {
    if (FileFaultHit(FileOpOpen)) return -1;
    int fd = open(name, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EACCES)
        fd = FileFaultHit(FileOpOpen) ? -1 : open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    return fd;
}

// The process id written in an open lock file, or 0 (none, or one of a process that is gone: a holder
// that could not write its own id leaves the id of an earlier run).
static int LockHolder(int fd) {
    char text[16] = "";
    if (FileFaultHit(FileOpRead)) return 0;
    ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    text[n] = 0;
    long pid = strtol(text, nullptr, 10);
    if (pid <= 0 || pid >= 1L << 30) return 0;
    return kill((pid_t)pid, 0) == 0 || errno == EPERM ? (int)pid : 0;
}

// Writes this process's id into the held lock file as a line of its own, CR LF as every file of ours; a failure leaves the lock held, only the id unknown.
static void LockWritePid(int fd) {
    char text[16];
    int len = snprintf(text, sizeof text, "%d\r\n", (int)getpid());
    if (ftruncate(fd, 0) != 0) return;
    if (FileFaultHit(FileOpWrite)) return;
    if (pwrite(fd, text, (size_t)len, 0) != len) return;
}

// Takes the lock on name and writes the process id into it.
LockOutcome LockTake(const char* name, int* holder) {
    *holder = 0;
    if (Lock.fd >= 0 && strcmp(Lock.name, name) == 0) return LockTaken;
    LockRelease();
    errno = 0;
    int fd = LockOpen(name);
    if (fd < 0) {
        FileSetError(errno ? errno : EIO);
        return LockFailed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        if (err == EWOULDBLOCK) *holder = LockHolder(fd);
        close(fd);
        if (err == EWOULDBLOCK) return LockInUse;
        FileSetError(err);
        return LockFailed;
    }
    Lock.fd = fd;
    snprintf(Lock.name, sizeof Lock.name, "%s", name);
    LockWritePid(fd);
    FileSetError(0);
    return LockTaken;
}

// Lets go of the lock held.
void LockRelease() {
    if (Lock.fd < 0) return;
    close(Lock.fd);
    Lock.fd = -1;
    Lock.name[0] = 0;
}
