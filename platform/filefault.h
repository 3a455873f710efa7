// A test-only switch of the file layer: the Nth file operation of a run fails with a chosen error.
//
// Every operation of platform/files.cpp and platform/lock.cpp that reaches the system (open, read,
// write, fsync, rename, link, unlink, close) asks FileFaultHit first. Off (failAt 0) it only counts,
// so a test can run a whole contest once to learn how many operations it makes, then fail each in turn.
//
// The switch itself (platform/filefault.cpp) is linked into the test programs only. In keylog and
// qralog its hooks below stay unresolved weak symbols, so FileFaultHit is false and no plan can fail
// a write or kill the process there.
#pragma once

// The kinds of file operation the switch counts.
enum FileOpKind { FileOpOpen, FileOpRead, FileOpWrite, FileOpSync, FileOpRename, FileOpLink, FileOpUnlink,
                  FileOpClose };

// The switch: which operation fails and how, and how many were made.
struct FileFailPlan {
    long failAt;     // the 1-based number of the operation that fails; 0 never
    int failErrno;   // the error it gives (ENOSPC, EIO, EACCES)
    long count;      // operations made so far
    int failedKind;  // the FileOpKind of the operation that failed, -1 before
    int onlyKind = -1;  // when not -1, failAt counts only the operations of this FileOpKind
    long kindCount = 0; // operations of onlyKind made so far
};
extern FileFailPlan FileFail;

// The switch's hooks, present in test builds only (null in the programs).
// Counts one operation; true, with errno set, when the plan fails this one.
bool FileFaultSwitch(FileOpKind kind) __attribute__((weak));
// Counts one operation for the kill plan of FileFaults: the process dies when it runs out.
void FileFaultCountOp() __attribute__((weak));
// The write plan of FileFaults for a write of len bytes to fd (held: an atomic rewrite's, kept back):
// true, with errno set, when the write is to fail (after putting the planned piece on disk).
bool FileFaultWritePlan(int fd, const char* data, int len, bool held) __attribute__((weak));

// Counts one operation; true, with errno set, when the plan fails this one (the caller then skips it).
inline bool FileFaultHit(FileOpKind kind) { return FileFaultSwitch && FileFaultSwitch(kind); }
