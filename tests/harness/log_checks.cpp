// The log checks both programs pass alike: the lock, the backup, a new contest, a failed start.
#include "tests/harness/log_checks.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "tests/harness/harness.h"

namespace {

const char OtherBackup[] = "an older backup\r\n";

// The program of the check in progress (the bodies of the runs are plain functions).
const LogCheckProgram* Checked;

// The start of the checked program, then its process id.
void StartAndTellPid() {
    Checked->recover();
    fprintf(stderr, "started %d\n", (int)getpid());
}

// Options of a run in a folder with the old log (and the backup, when given).
HarnessOptions WithOldLog(const LogCheckProgram& p, const std::string& dir, bool backup) {
    HarnessOptions o;
    o.dir = dir;
    o.files = {{"QQ1ABC.all", p.oldLog}};
    if (backup) o.files.push_back({"QQ1ABC.bak", OtherBackup});
    return o;
}

}  // namespace

// The refusal line, exit code 3, the screen, and no file moved or written.
void CheckLogInUseRefused(const LogCheckProgram& p) {
    Checked = &p;
    // What the holder wrote in the lock file, and the end of the refusal line it gives: the holder is
    // this test process, alive.
    const std::string pid = std::to_string(getpid());
    const struct {
        std::string written, tail;
    } cases[] = {
        {pid + "\n", " (process " + pid + ")"},
        {"", ""},              // a holder that could not write its id
        {"999999999\n", ""},   // nor over the id of a process that is gone
    };
    for (auto& c : cases) {
        std::string line = std::string("QQ1ABC.all is in use by another ") + p.name + c.tail;
        std::string dir = HarnessTempDir();
        int held = HarnessHoldLock(dir, "QQ1ABC.lck", c.written);
        HarnessResult r = HarnessRun(HarnessScript().Key(13), StartAndTellPid, WithOldLog(p, dir, true));
        close(held);
        ASSERT_EQ(r.end, EndExited) << line << r.err;
        EXPECT_EQ(r.exitCode, 3) << line;
        EXPECT_EQ(r.err, line + "\n");
        EXPECT_NE(r.screen.Row(14).find(line), std::string::npos) << r.screen.Dump();
        EXPECT_TRUE(r.restored);
        EXPECT_EQ(r.keysLeft, 1u);  // nothing asked of the operator
        EXPECT_EQ(HarnessDirNames(dir), (std::vector<std::string>{"QQ1ABC.all", "QQ1ABC.bak", "QQ1ABC.lck"}));
        EXPECT_EQ(r.File("QQ1ABC.all"), p.oldLog);
        EXPECT_EQ(r.File("QQ1ABC.bak"), OtherBackup);
        EXPECT_EQ(r.File("QQ1ABC.lck"), c.written);
    }
}

// The id in the lock file, a second lock refused while the holder runs, the lock free after it.
void CheckLockHeldUntilTheEnd(const LogCheckProgram& p) {
    Checked = &p;
    HarnessOptions o = WithOldLog(p, HarnessTempDir(), false);
    o.files.push_back({"QQ1ABC.lck", "999999\nstale text of an old run\n"});
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        StartAndTellPid();
        int other = open("QQ1ABC.lck", O_RDONLY | O_CLOEXEC);
        fprintf(stderr, "second lock %d\n", flock(other, LOCK_EX | LOCK_NB));
        Checked->recover();  // the same log again in the same run: the lock is kept, not taken twice
        fprintf(stderr, "again\n");
    }, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    size_t at = r.err.find("started ");
    ASSERT_NE(at, std::string::npos) << r.err;
    int pid = atoi(r.err.c_str() + at + 8);
    EXPECT_EQ(r.File("QQ1ABC.lck"), std::to_string(pid) + "\r\n");
    EXPECT_NE(r.err.find("second lock -1\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("again\n"), std::string::npos) << r.err;
    // The process ended, so the next start takes the lock; the lock file is kept, never deleted.
    HarnessOptions next;
    next.dir = r.dir;
    HarnessResult n = HarnessRun(HarnessScript(), StartAndTellPid, next);
    ASSERT_EQ(n.end, EndReturned) << n.err;
    EXPECT_TRUE(n.Exists("QQ1ABC.lck"));
}

// A directory in place of the lock file.
void CheckUnopenableLockStops(const LogCheckProgram& p) {
    Checked = &p;
    std::string dir = HarnessTempDir();
    ASSERT_EQ(mkdir((dir + "/QQ1ABC.lck").c_str(), 0755), 0);
    HarnessResult r = HarnessRun(HarnessScript().Key(13), StartAndTellPid, WithOldLog(p, dir, false));
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "Runtime error 21 QQ1ABC.lck: Is a directory\n");
    EXPECT_EQ(r.File("QQ1ABC.all"), p.oldLog);
    EXPECT_FALSE(r.Exists("QQ1ABC.bak"));
}

// The operator moves the log away to begin a new contest: the old one must not come back from the
// backup, and the backup stays as the earlier start made it.
void CheckMovedAwayLogBeginsAnew(const LogCheckProgram& p) {
    Checked = &p;
    HarnessResult first = HarnessRun(HarnessScript(), p.recover, WithOldLog(p, HarnessTempDir(), false));
    ASSERT_EQ(first.end, EndReturned) << first.err;
    ASSERT_EQ(first.File("QQ1ABC.bak"), p.oldLog);
    const std::string bak = first.dir + "/QQ1ABC.bak";
    ASSERT_EQ(rename((first.dir + "/QQ1ABC.all").c_str(), (first.dir + "/moved.all").c_str()), 0);
    struct stat before;
    ASSERT_EQ(stat(bak.c_str(), &before), 0);
    HarnessOptions again;
    again.dir = first.dir;
    HarnessResult r = HarnessRun(HarnessScript().Snap().Key(13), p.recover, again);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    ASSERT_EQ(r.snaps.size(), 1u);
    EXPECT_EQ(r.snaps[0].Text(38, 14, 40), "QQ1ABC log is not found. OK?            ");
    EXPECT_EQ(p.qsosRead(r.err), 0);
    EXPECT_EQ(r.File("QQ1ABC.bak"), p.oldLog);
    struct stat after;
    ASSERT_EQ(stat(bak.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// A file system without hard links (FAT) refuses the link with EPERM: the backup is then a synced copy.
void CheckBackupCopiedWithoutLinks(const LogCheckProgram& p) {
    Checked = &p;
    HarnessOptions o = WithOldLog(p, HarnessTempDir(), false);
    o.fail = {1, EPERM, 0, -1};
    o.fail.onlyKind = FileOpLink;
    HarnessResult r = HarnessRun(HarnessScript(), p.recover, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.failedKind, FileOpLink);
    EXPECT_EQ(p.qsosRead(r.err), p.qsos);
    EXPECT_EQ(r.File("QQ1ABC.bak"), p.oldLog);
    struct stat b;
    ASSERT_EQ(stat((r.dir + "/QQ1ABC.bak").c_str(), &b), 0);
    EXPECT_EQ(b.st_nlink, 1u);  // a copy, not a link
}

// The old log stays the log until the new one is renamed over it: a failure on the way stops the start
// with the reason and the log as it was (it was once renamed to the backup first, leaving none).
void CheckFailureKeepsTheOldLog(const LogCheckProgram& p) {
    Checked = &p;
    const struct {
        const char* step;
        int kind, nth;  // the operation that fails: its kind and its number among those of its kind
        int copies;     // the old log is this many copies of the program's old log
    } cases[] = {
        {"reading the old log", FileOpRead, 1, 1},
        {"reading the old log after some of its lines", FileOpRead, 2, 12},  // more than one read
        {"writing the new log", FileOpWrite, 2, 1},
        {"syncing the new log", FileOpSync, 2, 1},
        {"closing", FileOpClose, 2, 1},
        {"renaming the new log over the log", FileOpRename, 2, 1},
    };
    for (auto& c : cases) {
        std::string old;
        for (int i = 0; i < c.copies; i++) old += p.oldLog;
        HarnessOptions o = WithOldLog(p, HarnessTempDir(), false);
        o.files[0].second = old;
        o.fail = {c.nth, EIO, 0, -1};
        o.fail.onlyKind = c.kind;
        HarnessResult r = HarnessRun(HarnessScript().Key(13), p.recover, o);
        ASSERT_EQ(r.end, EndExited) << c.step << r.err;
        EXPECT_EQ(r.failedKind, c.kind) << c.step;
        EXPECT_EQ(r.exitCode, 2) << c.step;
        EXPECT_EQ(r.err, "Runtime error 5 QQ1ABC.all: Input/output error\n") << c.step;
        EXPECT_EQ(r.File("QQ1ABC.all"), old) << c.step;
        EXPECT_EQ(HarnessDirNames(r.dir), (std::vector<std::string>{"QQ1ABC.all", "QQ1ABC.bak", "QQ1ABC.lck"}))
            << c.step;  // no temporary file left
        HarnessOptions again;
        again.dir = r.dir;
        HarnessResult n = HarnessRun(HarnessScript(), p.recover, again);
        ASSERT_EQ(n.end, EndReturned) << c.step << n.err;
        EXPECT_EQ(p.qsosRead(n.err), p.qsos * c.copies) << c.step;
    }
}

// The same screens and files whatever the zone.
void CheckTimeZonesChangeNothing(HarnessResult (*session)(const char* zone)) {
    HarnessResult utc = session(nullptr);
    ASSERT_EQ(utc.end, EndExited) << utc.err;
    ASSERT_EQ(utc.snaps.size(), 2u);
    EXPECT_NE(utc.File("QQ1ABC.all").find("23:16"), std::string::npos);  // the clock ran on in UTC
    for (const char* zone : {"QQT-9", "QQT+11", "Europe/Moscow"}) {
        HarnessResult r = session(zone);
        ASSERT_EQ(r.end, EndExited) << zone << r.err;
        ASSERT_EQ(r.snaps.size(), 2u) << zone;
        for (int i = 0; i < 2; i++) EXPECT_EQ(r.snaps[i].Dump(), utc.snaps[i].Dump()) << zone << " screen " << i;
        for (const char* name : {"QQ1ABC.all", "QQ1ABC.sum", "QQ1ABC.rus", "QQ1ABC.cbr", "QQ1ABC.adi"}) {
            EXPECT_FALSE(utc.File(name).empty()) << name;
            EXPECT_EQ(r.File(name), utc.File(name)) << zone << " " << name;
        }
    }
}
