// One keylog per log: a start that finds the log's lock held stops before the log is touched, and the
// holder keeps the lock, with its process id written in the lock file, until it ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "keylog/core/state.h"
#include "keylog/store/logfile.h"
#include "tests/harness/harness.h"

namespace {

const char OldLog[] = "an old log, byte for byte\r\n";

// A start as QQ1ABC that reaches the recovery of the log.
void StartBody() {
    snprintf(Station.ownCall, sizeof Station.ownCall, "QQ1ABC");
    RecoverLog();
    fprintf(stderr, "started %d\n", (int)getpid());
}

TEST(StoreLock, AStartRefusesALogAnotherKeylogHolds) {
    // What the holder wrote in the lock file, and the refusal line it gives.
    const struct {
        const char* written;
        const char* line;
    } cases[] = {
        {"4242\n", "QQ1ABC.all is in use by another keylog (process 4242)"},
        {"", "QQ1ABC.all is in use by another keylog"},  // a holder that could not write its id
    };
    for (auto& c : cases) {
        std::string dir = HarnessTempDir();
        int held = HarnessHoldLock(dir, "QQ1ABC.lck", c.written);
        HarnessOptions o;
        o.dir = dir;
        o.files = {{"QQ1ABC.all", OldLog}, {"QQ1ABC.bak", "an older backup\r\n"}};
        HarnessResult r = HarnessRun(HarnessScript().Key(13), StartBody, o);
        close(held);
        ASSERT_EQ(r.end, EndExited) << c.line << r.err;
        EXPECT_EQ(r.exitCode, 3) << c.line;
        EXPECT_EQ(r.err, std::string(c.line) + "\n");
        EXPECT_NE(r.screen.Row(14).find(c.line), std::string::npos) << r.screen.Dump();
        EXPECT_EQ(r.keysLeft, 1u);  // nothing asked of the operator
        // Nothing of the log was moved or written: the same files, the same bytes.
        EXPECT_EQ(HarnessDirNames(dir), (std::vector<std::string>{"QQ1ABC.all", "QQ1ABC.bak", "QQ1ABC.lck"}));
        EXPECT_EQ(r.File("QQ1ABC.all"), OldLog);
        EXPECT_EQ(r.File("QQ1ABC.bak"), "an older backup\r\n");
        EXPECT_EQ(r.File("QQ1ABC.lck"), c.written);
    }
}

TEST(StoreLock, TheHolderWritesItsIdAndKeepsTheLockUntilItEnds) {
    HarnessOptions o;
    o.files = {{"QQ1ABC.all", OldLog}, {"QQ1ABC.lck", "999999\nstale text of an old run\n"}};
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        StartBody();
        int other = open("QQ1ABC.lck", O_RDONLY | O_CLOEXEC);
        fprintf(stderr, "second lock %d\n", flock(other, LOCK_EX | LOCK_NB));
        RecoverLog();  // the same log again in the same run: the lock is kept, not taken twice
        fprintf(stderr, "again\n");
    }, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    int pid = 0;
    ASSERT_EQ(sscanf(r.err.c_str(), "started %d", &pid), 1) << r.err;
    EXPECT_EQ(r.File("QQ1ABC.lck"), std::to_string(pid) + "\n");
    EXPECT_NE(r.err.find("second lock -1\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("again\n"), std::string::npos) << r.err;
    // The process ended, so the next start takes the lock; the lock file is kept, never deleted.
    HarnessOptions next;
    next.dir = r.dir;
    HarnessResult n = HarnessRun(HarnessScript(), StartBody, next);
    ASSERT_EQ(n.end, EndReturned) << n.err;
    EXPECT_TRUE(n.Exists("QQ1ABC.lck"));
}

TEST(StoreLock, ALockFileThatCannotBeOpenedStopsWithItsReason) {
    std::string dir = HarnessTempDir();
    ASSERT_EQ(mkdir((dir + "/QQ1ABC.lck").c_str(), 0755), 0);
    HarnessOptions o;
    o.dir = dir;
    o.files = {{"QQ1ABC.all", OldLog}};
    HarnessResult r = HarnessRun(HarnessScript().Key(13), StartBody, o);
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "Runtime error 21 QQ1ABC.lck: Is a directory\n");
    EXPECT_EQ(r.File("QQ1ABC.all"), OldLog);
    EXPECT_FALSE(r.Exists("QQ1ABC.bak"));
}

}  // namespace
