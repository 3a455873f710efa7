// The test-only switch that fails the Nth file operation.
#include "platform/filefault.h"

#include <errno.h>

FileFailPlan FileFail = {0, 0, 0, -1};

// Counts one operation and fails the planned one.
bool FileFaultHit(FileOpKind kind) {
    if (++FileFail.count != FileFail.failAt) return false;
    FileFail.failedKind = kind;
    errno = FileFail.failErrno ? FileFail.failErrno : EIO;
    return true;
}
