// The lock of a log: flock on a kept lock file, the holder's process id in it, one holder at a time.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "platform/lock.h"
#include "tests/harness/harness.h"

namespace {

// What another process gets when it tries the lock of name now: 'T' taken, 'U' in use (and the holder's
// id is this test process), 'u' in use by another, 'F' failed.
char OtherProcessTries(const char* name) {
    pid_t parent = getpid();
    pid_t child = fork();
    if (child == 0) {
        LockRelease();  // a forked copy of the test's own lock is no lock of the child's
        int holder = 0;
        LockOutcome got = LockTake(name, &holder);
        _exit(got == LockTaken ? 'T' : got == LockFailed ? 'F' : holder == parent ? 'U' : 'u');
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? (char)WEXITSTATUS(status) : '?';
}

TEST(Lock, OneHolderAtATimeWithItsIdWrittenAndTheFileKept) {
    std::string dir = HarnessTempDir();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    int holder = -1;
    ASSERT_EQ(LockTake("A.lck", &holder), LockTaken);
    EXPECT_EQ(holder, 0);
    EXPECT_EQ(LockTake("A.lck", &holder), LockTaken);  // taken again in the same process: kept
    HarnessResult files;
    files.dir = dir;
    EXPECT_EQ(files.File("A.lck"), std::to_string(getpid()) + "\r\n");
    EXPECT_EQ(OtherProcessTries("A.lck"), 'U');
    // The lock of another log lets the first one go; the lock file stays.
    ASSERT_EQ(LockTake("B.lck", &holder), LockTaken);
    EXPECT_EQ(OtherProcessTries("A.lck"), 'T');
    EXPECT_EQ(OtherProcessTries("B.lck"), 'U');
    EXPECT_TRUE(files.Exists("A.lck"));
    LockRelease();
    EXPECT_EQ(OtherProcessTries("B.lck"), 'T');
    // A lock file that cannot be opened is a failure with its reason, not a lock held by another.
    ASSERT_EQ(mkdir("C.lck", 0755), 0);
    EXPECT_EQ(LockTake("C.lck", &holder), LockFailed);
    EXPECT_EQ(FileError(), EISDIR);
    ASSERT_EQ(chdir("/"), 0);
}

}  // namespace
