// Every file qralog reads at start, in every hostile form: the documented behaviour or one clear
// line naming the file and the reason, never a hang, a crash, a read of the whole file into memory,
// or an old log replaced or lost.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "qralog/core/program.h"
#include "qralog/core/state.h"
#include "qralog/files/recovery.h"
#include "qralog/files/settings.h"
#include "tests/harness/hostile.h"
#include "tests/qralog/support.h"

using namespace qra;

namespace {

// A log of two QSOs as qralog writes it, closing block included (made once by the whole program).
const std::string& GoodLog() {
    static std::string log;
    if (log.empty()) {
        HarnessScript s;
        s.Key(13).Keys("QQ1ABC").Key(13).Key(13).Key(13).Idle(100);
        s.Keys("QQ2XYZ").Key(13).Keys("5").Key(13).Keys("QQ3DEF").Key(13).Keys("6").Key(13);
        s.Ext(16).Keys("Y");
        HarnessResult r = HarnessRun(s, [] { QralogMain(); });
        log = r.File("QQ1ABC.all");
    }
    return log;
}

// The files of the start-up, each with a good text and one of bad numbers.
std::vector<HostileFile> StartFiles() {
    return {
        {"Stns.lst", "QQ1ABC\r\nQQ2XYZ OP\r\n", "QQ99999999999999999\r\n-1\r\n"},
        {"ZOR.ini", "QQ1ABC\r\n2\r\n007\r\n", "QQ1ABC\r\n-9\r\n99999999999999999999\r\n"},
        {"QQ1ABC.all", GoodLog(),
         GoodLog() + "DEC.23.2026  3.5  CW  12:13  QQ4KLM       99999  -9999  99999\r\n"
                     "DEC.99.9999  9.9  CW  99:99  QQ5MMM       4294967296 -1 65536\r\n"},
    };
}

// The readers of the start-up in their order, as an ordinary user; the growth of the peak memory last.
void StartUpReaders() {
    HostileDropRights();
    long before = HostilePeakKb();
    LoadStations();
    ReadSettings();
    snprintf(QraStation.ownCall, sizeof QraStation.ownCall, "QQ1ABC");
    RecoverQraLog();
    fprintf(stderr, "peak growth %ld kB\n", HostilePeakKb() - before);
}

// The peak growth a run printed, in kB.
long PeakGrowth(const std::string& err) {
    size_t at = err.find("peak growth ");
    return at == std::string::npos ? -1 : atol(err.c_str() + at + 12);
}

}  // namespace

TEST(HostileFiles, EveryStartFileInEveryForm) {
    ASSERT_NE(GoodLog().find("QQ3DEF"), std::string::npos);
    std::vector<HostileFile> files = StartFiles();
    int runs = 0;
    for (const HostileFile& file : files) {
        std::string name = file.name;
        bool isLog = name == "QQ1ABC.all";
        for (int f = 0; f < HostileFormCount; f++) {
            HostileForm form = (HostileForm)f;
            std::string what = name + ", " + HostileFormName(form);
            std::string dir = HarnessTempDir();
            for (const HostileFile& other : files)
                if (&other != &file) HarnessWriteFile(dir + "/" + other.name, other.good);
            HostilePlace(dir, file, form);
            std::string placed = HostileRegularBytes(dir + "/" + name);  // the bytes before the run
            HarnessOptions o;
            o.dir = dir;
            o.timeoutMs = 60000;
            HarnessScript s;
            for (int k = 0; k < 3; k++) s.Key(' ');
            HarnessResult r = HarnessRun(s, StartUpReaders, o);
            runs++;
            // A folder is no settings file nor station list (nothing is lost); any other refusal stops.
            std::string stop = HostileStopLine(form, file.name);
            bool stops = !stop.empty() && !(form == HostileDirectory && !isLog);
            if (stops) {
                ASSERT_EQ(r.end, EndExited) << what << "\n" << r.err;
                EXPECT_EQ(r.exitCode, 2) << what;
                EXPECT_EQ(r.err, stop + "\n") << what;
            } else {
                ASSERT_EQ(r.end, EndReturned) << what << "\n" << r.err << r.screen.Dump();
                EXPECT_EQ(r.err.find("Runtime error"), std::string::npos) << what << r.err;
                EXPECT_GE(PeakGrowth(r.err), 0) << what;
                EXPECT_LT(PeakGrowth(r.err), 6 * 1024) << what << ": the file was read into memory";
            }
            // The old log: kept whole as the backup when it was read, untouched when it was refused.
            if (isLog && form == HostileLinkToFile) {
                EXPECT_EQ(r.File("QQ1ABC.all.target"), file.good) << what;
            } else if (isLog && stops) {
                EXPECT_FALSE(r.Exists("QQ1ABC.bak")) << what;
                struct stat st;
                ASSERT_EQ(lstat((dir + "/QQ1ABC.all").c_str(), &st), 0) << what << ": the log is gone";
                // The thing in the log's place is as it was: same kind, a mode 000 never made 0200.
                mode_t kind = form == HostileDirectory    ? S_IFDIR
                              : form == HostileFifo       ? S_IFIFO
                              : form == HostileUnreadable ? S_IFREG
                                                          : S_IFLNK;
                EXPECT_EQ(st.st_mode & S_IFMT, kind) << what;
                if (form == HostileUnreadable) {
                    EXPECT_EQ(st.st_mode & 07777, 0u) << what << ": the mode was changed";
                    EXPECT_EQ(HostileRegularBytes(dir + "/QQ1ABC.all"), GoodLog()) << what;
                }
            } else if (stops) {
                EXPECT_EQ(r.File("QQ1ABC.all"), GoodLog()) << what << ": the start stopped before the log";
                EXPECT_FALSE(r.Exists("QQ1ABC.bak")) << what;
            } else if (!(isLog && form == HostileLinkDangling)) {
                EXPECT_EQ(r.File("QQ1ABC.bak"), isLog ? placed : GoodLog()) << what;
            }
        }
    }
    EXPECT_EQ(runs, 3 * HostileFormCount);
}

TEST(HostileFiles, ABackupThatCannotBeReplacedIsNamedAndTheLogKept) {
    // The old log becomes the backup by a rename; a folder or an immutable file in the backup's place
    // refuses it, and the report names the backup, not the log.
    const struct {
        const char* name;
        bool immutable;
        const char* line;
    } cases[] = {
        {"a folder", false, "Runtime error 21 QQ1ABC.bak: Is a directory"},
        {"an immutable file", true, "Runtime error 1 QQ1ABC.bak: Operation not permitted"},
    };
    for (auto& c : cases) {
        std::string dir = HarnessTempDir();
        HarnessWriteFile(dir + "/QQ1ABC.all", GoodLog());
        std::string bak = dir + "/QQ1ABC.bak";
        if (c.immutable) {
            HarnessWriteFile(bak, "an older log\r\n");
            if (!HostileSetImmutable(bak, true)) {
                printf("%s: the immutable mark cannot be set here, case not run\n", c.name);
                continue;
            }
        } else {
            ASSERT_EQ(mkdir(bak.c_str(), 0755), 0);
        }
        HarnessOptions o;
        o.dir = dir;
        HarnessResult r = HarnessRun(HarnessScript().Key(' '), [] {
            snprintf(QraStation.ownCall, sizeof QraStation.ownCall, "QQ1ABC");
            RecoverQraLog();
        }, o);
        if (c.immutable) HostileSetImmutable(bak, false);
        ASSERT_EQ(r.end, EndExited) << c.name << r.err;
        EXPECT_EQ(r.exitCode, 2) << c.name;
        EXPECT_EQ(r.err, std::string(c.line) + "\n") << c.name;
        EXPECT_EQ(r.File("QQ1ABC.all"), GoodLog()) << c.name;
        if (c.immutable) {
            EXPECT_EQ(r.File("QQ1ABC.bak"), "an older log\r\n") << c.name;
        }
    }
}

TEST(HostileFiles, ASettingsFileThatIsALinkIsWrittenThroughTheLink) {
    // The settings kept elsewhere through a link (a shared folder of settings): the quit writes the
    // file the link leads to, which ends read-only, and the link stays a link.
    std::string dir = HarnessTempDir();
    ASSERT_EQ(mkdir((dir + "/conf").c_str(), 0755), 0);
    HarnessWriteFile(dir + "/conf/station.ini", "old\r\n");
    ASSERT_EQ(symlink("conf/station.ini", (dir + "/ZOR.ini").c_str()), 0);
    HarnessOptions o;
    o.dir = dir;
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        snprintf(QraStation.ownCall, sizeof QraStation.ownCall, "QQ1ABC");
            WriteSettings();
    }, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    struct stat st;
    ASSERT_EQ(lstat((dir + "/ZOR.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a plain file";
    std::string written = r.File("conf/station.ini");
    EXPECT_EQ(written.substr(0, 8), "QQ1ABC\r\n") << written;
    ASSERT_EQ(stat((dir + "/conf/station.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u) << "the settings file is not marked read-only";
}
