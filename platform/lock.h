// One program per log: an exclusive advisory lock (flock) on a lock file kept beside the log.
//
// The lock file is never deleted, so no second program can take the lock by deleting the file and
// making a new one. The holder writes its process id into it for the refusal message of the next.
// The lock is held until the process ends (the system releases it however the process ends).
#pragma once

// How taking the lock went.
enum LockOutcome {
    LockTaken,   // this process holds the lock now (or held it already)
    LockInUse,   // another process holds it
    LockFailed,  // the lock file could not be opened or locked: FileError() tells why
};

// Takes the lock on the file name without waiting and writes this process's id into it; a lock held
// on another name is let go first. For LockInUse, *holder is the id the holder wrote (0 when unknown).
LockOutcome LockTake(const char* name, int* holder);
// Lets go of the lock held (tests; a program keeps it until it ends).
void LockRelease();
