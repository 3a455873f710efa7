// The file layer: lines, whole writes, attributes, atomic rewrites, injected faults.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/filefault.h"
#include "platform/files.h"
#include "tests/harness/harness.h"
#include "tests/harness/hostile.h"

// Each test runs in a fresh directory of its own.
class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = HarnessTempDir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
        FileFaults = {-1, 0, -1};
    }
    void TearDown() override {
        FileFaults = {-1, 0, -1};
        ASSERT_EQ(chdir("/"), 0);
    }
    // Reads every line of a file with the given capacity.
    std::vector<std::string> Lines(const char* name, int cap) {
        std::vector<std::string> out;
        TextFile f;
        if (!FileOpenRead(&f, name)) return out;
        char buf[300];
        while (FileReadLine(&f, buf, cap) >= 0) out.push_back(buf);
        FileClose(&f);
        return out;
    }
    std::string dir;
};

TEST_F(FilesTest, LineEndsAndLimits) {
    // CR LF, LF only, a missing last end, an empty line, a long line cut to the capacity.
    HarnessWriteFile("a.txt", "one\r\ntwo\n\r\nABCDEFGHIJ\nlast");
    std::vector<std::string> want = {"one", "two", "", "ABCDE", "last"};
    EXPECT_EQ(Lines("a.txt", 5), want);
    // A CR alone ends a line too (old Mac files), so such a log is not read as one long line.
    HarnessWriteFile("cr.txt", "one\rtwo\r\rABCDEFGHIJ\rlast\r");
    EXPECT_EQ(Lines("cr.txt", 5), want);
    HarnessWriteFile("empty.txt", "");
    EXPECT_TRUE(Lines("empty.txt", 5).empty());
    // A line far longer than the read-ahead buffer is skipped to its end.
    HarnessWriteFile("long.txt", std::string(10000, 'x') + "\r\nnext\r\n");
    std::vector<std::string> longWant = {std::string(10, 'x'), "next"};
    EXPECT_EQ(Lines("long.txt", 10), longWant);
    // Lines that straddle the 4096-byte read-ahead come whole, also one whose CR and LF stand on either side.
    std::string many;
    std::vector<std::string> manyWant;
    for (int i = 0; many.size() < 9000; i++) {
        std::string line = std::to_string(i) + std::string(60 + i % 7, (char)('A' + i % 26));
        if (many.size() < 4096 && many.size() + line.size() + 2 > 4096)
            line.resize(4095 - many.size(), 'Z');  // its CR is byte 4095, its LF byte 4096
        many += line + "\r\n";
        manyWant.push_back(line);
    }
    ASSERT_EQ(many.substr(4095, 2), "\r\n");
    HarnessWriteFile("many.txt", many);
    EXPECT_EQ(Lines("many.txt", 80), manyWant);
}

TEST_F(FilesTest, MissingFileAndDirectoryGiveErrors) {
    TextFile f;
    EXPECT_FALSE(FileOpenRead(&f, "none.lst"));
    EXPECT_EQ(FileError(), ENOENT);
    ASSERT_EQ(mkdir("adir", 0755), 0);
    EXPECT_FALSE(FileOpenRead(&f, "adir"));
    EXPECT_NE(FileError(), 0);
    EXPECT_FALSE(FileExists("adir"));
}

TEST_F(FilesTest, WriteLineAppendsCrLf) {
    TextFile f;
    ASSERT_TRUE(FileCreate(&f, "log.all"));
    EXPECT_TRUE(FileWriteLine(&f, "QQ1ABC"));
    EXPECT_TRUE(FileClose(&f));
    ASSERT_TRUE(FileOpenAppend(&f, "log.all"));
    EXPECT_TRUE(FileWriteLine(&f, "QQ2XYZ"));
    EXPECT_TRUE(FileSync(&f));
    EXPECT_TRUE(FileClose(&f));
    EXPECT_EQ(FileError(), 0);
    TextFile r;
    ASSERT_TRUE(FileOpenRead(&r, "log.all"));
    char buf[100];
    int n = (int)read(r.fd, buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n), "QQ1ABC\r\nQQ2XYZ\r\n");
    FileClose(&r);
}

TEST_F(FilesTest, ReadOnlyIsTheOwnerWriteBit) {
    HarnessWriteFile("Vel_Brod.ini", "x\r\n");
    ASSERT_TRUE(FileSetReadOnly("Vel_Brod.ini", true));
    EXPECT_TRUE(FileIsReadOnly("Vel_Brod.ini"));
    struct stat st;
    ASSERT_EQ(stat("Vel_Brod.ini", &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    ASSERT_TRUE(FileSetReadOnly("Vel_Brod.ini", false));
    EXPECT_FALSE(FileIsReadOnly("Vel_Brod.ini"));
    EXPECT_FALSE(FileSetReadOnly("missing.ini", true));
    EXPECT_EQ(FileError(), ENOENT);
}

TEST_F(FilesTest, AtomicRewriteReplacesOnlyOnCommit) {
    HarnessWriteFile("log.all", "old\r\n");
    TextFile f;
    ASSERT_TRUE(FileCreateAtomic(&f, "log.all"));
    ASSERT_TRUE(FileWriteLine(&f, "new"));
    EXPECT_EQ(Lines("log.all", 80), std::vector<std::string>{"old"});
    ASSERT_TRUE(FileCommit(&f));
    EXPECT_EQ(Lines("log.all", 80), std::vector<std::string>{"new"});
    // An abandoned rewrite leaves the file and no temporary behind.
    ASSERT_TRUE(FileCreateAtomic(&f, "log.all"));
    ASSERT_TRUE(FileWriteLine(&f, "lost"));
    FileAbandon(&f);
    EXPECT_EQ(Lines("log.all", 80), std::vector<std::string>{"new"});
    EXPECT_EQ(system("test $(ls -A | wc -l) -eq 1"), 0);
}

TEST_F(FilesTest, ARewriteClearsTheTemporaryFilesOfKilledRewrites) {
    // A process that is gone (a child already reaped), and one that lives (the one that started the test).
    pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child), live = std::to_string(getppid());
    HarnessWriteFile(".log.all." + dead + ".tmp", "half");
    HarnessWriteFile(".log.all." + live + ".tmp", "a live rewrite's");
    HarnessWriteFile(".log.all.x.tmp", "not ours");
    HarnessWriteFile(".other.all." + dead + ".tmp", "another file's");
    TextFile f;
    ASSERT_TRUE(FileCreateAtomic(&f, "log.all"));
    ASSERT_TRUE(FileWriteLine(&f, "new"));
    ASSERT_TRUE(FileCommit(&f));
    EXPECT_FALSE(FileExists((".log.all." + dead + ".tmp").c_str()));
    EXPECT_TRUE(FileExists((".log.all." + live + ".tmp").c_str()));  // its process may still commit it
    EXPECT_TRUE(FileExists(".log.all.x.tmp"));
    EXPECT_TRUE(FileExists((".other.all." + dead + ".tmp").c_str()));
    EXPECT_EQ(Lines("log.all", 80), std::vector<std::string>{"new"});
}

TEST_F(FilesTest, InjectedWriteFailure) {
    FileFaults = {1, ENOSPC, -1};
    TextFile f;
    ASSERT_TRUE(FileCreate(&f, "log.all"));
    EXPECT_TRUE(FileWriteLine(&f, "first"));
    EXPECT_FALSE(FileWriteLine(&f, "second"));
    EXPECT_EQ(FileError(), ENOSPC);
    FileClose(&f);
    EXPECT_EQ(Lines("log.all", 80), std::vector<std::string>{"first"});
}

TEST_F(FilesTest, ReadOnlyFileRefusesAppend) {
    HarnessWriteFile("log.all", "x\r\n");
    ASSERT_TRUE(FileSetReadOnly("log.all", true));
    // Root writes through permission bits: the append is tried in a child with an ordinary user's rights.
    HarnessOptions o;
    o.dir = dir;
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        HostileDropRights();
        TextFile f;
        bool opened = FileOpenAppend(&f, "log.all");
        fprintf(stderr, "opened %d error %d\n", opened, FileError());
    }, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "opened 0 error " + std::to_string(EACCES) + "\n");
}

TEST_F(FilesTest, AReadOpenRefusesWhatIsNoRegularFileWithoutBlocking) {
    // A FIFO no one writes would hold a blocking open for ever; a device would never end.
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    ASSERT_EQ(mkdir("folder", 0755), 0);
    ASSERT_EQ(symlink("/dev/zero", "zero"), 0);
    ASSERT_EQ(symlink("loop", "loop"), 0);
    ASSERT_EQ(symlink("absent", "dangling"), 0);
    HarnessWriteFile("plain", "x\r\n");
    ASSERT_EQ(symlink("plain", "link"), 0);
    const struct {
        const char* name;
        int error;  // 0: opened
    } cases[] = {
        {"fifo", FileNotRegular}, {"folder", EISDIR}, {"zero", FileNotRegular}, {"loop", ELOOP},
        {"dangling", ENOENT},     {"plain", 0},       {"link", 0},
    };
    for (auto& c : cases) {
        TextFile f;
        EXPECT_EQ(FileOpenRead(&f, c.name), c.error == 0) << c.name;
        EXPECT_EQ(FileError(), c.error) << c.name;
        if (c.error == 0) {
            char line[8];
            EXPECT_EQ(FileReadLine(&f, line, 7), 1) << c.name;  // the blocking mode is back for the reads
            FileClose(&f);
        } else {
            EXPECT_EQ(f.fd, -1) << c.name;
        }
    }
    EXPECT_STREQ(FileErrorText(FileNotRegular), "Not a regular file");
}

TEST_F(FilesTest, ARewriteGoesThroughLinksAndNeverReplacesADevice) {
    ASSERT_EQ(mkdir("conf", 0755), 0);
    HarnessWriteFile("conf/real.ini", "old\r\n");
    ASSERT_EQ(symlink("real.ini", "conf/hop.ini"), 0);  // relative to the link's own folder
    ASSERT_EQ(symlink("conf/hop.ini", "set.ini"), 0);
    ASSERT_EQ(symlink("conf/new.ini", "fresh.ini"), 0);  // a link to a file not yet made
    ASSERT_EQ(symlink("/dev/null", "null.ini"), 0);
    ASSERT_EQ(symlink("conf", "folder.ini"), 0);
    ASSERT_EQ(symlink("loop.ini", "loop.ini"), 0);
    const struct {
        const char* name;
        const char* target;  // where the text lands, or nullptr when the rewrite is refused
        int error;
    } cases[] = {
        {"set.ini", "conf/real.ini", 0}, {"fresh.ini", "conf/new.ini", 0}, {"null.ini", nullptr, FileNotRegular},
        {"folder.ini", nullptr, EISDIR}, {"loop.ini", nullptr, ELOOP},
    };
    for (auto& c : cases) {
        TextFile f;
        bool ok = FileCreateAtomicThroughLinks(&f, c.name) && FileWriteLine(&f, "new") && FileCommit(&f);
        EXPECT_EQ(ok, c.target != nullptr) << c.name;
        EXPECT_EQ(FileError(), c.error) << c.name;
        struct stat st;
        ASSERT_EQ(lstat(c.name, &st), 0) << c.name;
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.name << ": the link was replaced";
        if (c.target) {
            EXPECT_EQ(Lines(c.target, 80), std::vector<std::string>{"new"}) << c.name;
        }
    }
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // The plain rewrite (the log's) replaces a link in its place and leaves what it led to.
    TextFile f;
    ASSERT_TRUE(FileCreateAtomic(&f, "set.ini") && FileWriteLine(&f, "log") && FileCommit(&f));
    ASSERT_EQ(lstat("set.ini", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(Lines("set.ini", 80), std::vector<std::string>{"log"});
    EXPECT_EQ(Lines("conf/real.ini", 80), std::vector<std::string>{"new"});
}

TEST_F(FilesTest, ClearingReadOnlyLeavesAnUnreadableFileOrAFolderAsItWas) {
    HarnessWriteFile("locked", "x\r\n");
    ASSERT_EQ(chmod("locked", 0), 0);
    ASSERT_EQ(mkdir("folder", 0555), 0);
    HarnessWriteFile("marked", "x\r\n");
    ASSERT_EQ(chmod("marked", 0444), 0);
    FileSetReadOnly("locked", false);
    FileSetReadOnly("folder", false);
    EXPECT_TRUE(FileSetReadOnly("marked", false));
    struct stat st;
    ASSERT_EQ(stat("locked", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0u);
    ASSERT_EQ(stat("folder", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0555u);
    ASSERT_EQ(stat("marked", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(FilesTest, AWriteOpenNeverWaitsOnAFifoNorWritesADevice) {
    // A FIFO in place of the log would hold the append of every QSO (no reader) or swallow the line.
    ASSERT_EQ(mkfifo("fifo.all", 0644), 0);
    ASSERT_EQ(symlink("/dev/null", "null.all"), 0);
    ASSERT_EQ(mkdir("folder.all", 0755), 0);
    const struct {
        const char* name;
        int error;
    } cases[] = {{"fifo.all", FileNotRegular}, {"null.all", FileNotRegular}, {"folder.all", EISDIR}};
    for (auto& c : cases) {
        TextFile f;
        EXPECT_FALSE(FileOpenAppend(&f, c.name)) << c.name;
        EXPECT_EQ(FileError(), c.error) << c.name;
        EXPECT_FALSE(FileCreate(&f, c.name)) << c.name;
        EXPECT_EQ(FileError(), c.error) << c.name;
    }
    // With a reader at the other end the open succeeds at the system level and is refused all the same.
    int reader = open("fifo.all", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    TextFile f;
    EXPECT_FALSE(FileOpenAppend(&f, "fifo.all"));
    EXPECT_EQ(FileError(), FileNotRegular);
    close(reader);
}

TEST_F(FilesTest, AReadThatFailsMidFileEndsTheLinesWithItsError) {
    // 100 lines of 60 bytes take two reads; the second fails. The 68 whole lines of the first come, the one
    // cut at the end of the first read does not (neither as a short line nor as the last one), and the
    // error stays until the file is closed: the file is never taken as ending where the read failed.
    std::string text;
    for (int i = 0; i < 100; i++) text += "line " + std::to_string(100 + i) + std::string(50, '.') + "\r\n";
    HarnessWriteFile("long.txt", text);
    FileFail = {2, EIO, 0, -1};
    FileFail.onlyKind = FileOpRead;
    TextFile f;
    ASSERT_TRUE(FileOpenRead(&f, "long.txt"));
    char buf[100];
    int lines = 0, n;
    while ((n = FileReadLine(&f, buf, 99)) >= 0) {
        EXPECT_EQ(n, 58) << lines;
        lines++;
    }
    EXPECT_EQ(lines, 4096 / 60);
    EXPECT_EQ(FileError(), EIO);
    EXPECT_EQ(FileReadLine(&f, buf, 99), -1);
    EXPECT_EQ(FileError(), EIO);
    FileClose(&f);
    FileFail = {0, 0, 0, -1};
}
