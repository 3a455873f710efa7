// A test-only switch of the file layer: the Nth file operation of a run fails with a chosen error.
//
// Every operation of platform/files.cpp and platform/lock.cpp that reaches the system (open, read,
// write, fsync, rename, link, unlink, close) asks FileFaultHit first. Off (failAt 0) it only counts,
// so a test can run a whole contest once to learn how many operations it makes, then fail each in turn.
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

// Counts one operation; true, with errno set, when the plan fails this one (the caller then skips it).
bool FileFaultHit(FileOpKind kind);
