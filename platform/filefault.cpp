// The test-only switch that fails the Nth file operation, and the write and kill plans of FileFaults.
// Linked into the test programs only.
#include "platform/filefault.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "platform/files.h"

FileFailPlan FileFail = {0, 0, 0, -1, -1, 0};
FileFaultPlan FileFaults = {-1, 0, -1};

// Counts one operation for the kill plan.
void FileFaultCountOp() {
    if (FileFaults.opsBeforeKill < 0) return;
    if (FileFaults.opsBeforeKill-- == 0) kill(getpid(), SIGKILL);
}

// The write plan: the writes that still succeed, then failures (a piece of the line first, on a file
// written in place).
bool FileFaultWritePlan(int fd, const char* data, int len, bool held) {
    if (FileFaults.writesBeforeFailure == 0) {
        int part = FileFaults.partialBytes < len ? FileFaults.partialBytes : len;
        if (part > 0 && !held && write(fd, data, (size_t)part) < 0) {
            // the piece is the test's point; a failure to write it changes nothing
        }
        errno = FileFaults.failErrno ? FileFaults.failErrno : ENOSPC;
        return true;
    }
    if (FileFaults.writesBeforeFailure > 0) FileFaults.writesBeforeFailure--;
    return false;
}

// Counts one operation and fails the planned one.
bool FileFaultSwitch(FileOpKind kind) {
    long number = ++FileFail.count;
    if (FileFail.onlyKind >= 0) number = kind == FileFail.onlyKind ? ++FileFail.kindCount : 0;
    if (number == 0 || number != FileFail.failAt) return false;
    FileFail.failedKind = kind;
    errno = FileFail.failErrno ? FileFail.failErrno : EIO;
    return true;
}
