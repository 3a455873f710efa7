// The test-only switch that fails the Nth file operation.
#include "platform/filefault.h"

#include <errno.h>

FileFailPlan FileFail = {0, 0, 0, -1, -1, 0};

// Counts one operation and fails the planned one.
bool FileFaultHit(FileOpKind kind) {
    long number = ++FileFail.count;
    if (FileFail.onlyKind >= 0) number = kind == FileFail.onlyKind ? ++FileFail.kindCount : 0;
    if (number == 0 || number != FileFail.failAt) return false;
    FileFail.failedKind = kind;
    errno = FileFail.failErrno ? FileFail.failErrno : EIO;
    return true;
}
