// Every file keylog reads at start, in every hostile form: the documented behaviour or one clear
// line naming the file and the reason, never a hang, a crash, a read of the whole file into memory,
// or an old log replaced or lost.
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "keylog/core/state.h"
#include "keylog/keyer/keyer.h"
#include "keylog/reports/quit.h"
#include "keylog/store/lists.h"
#include "keylog/store/logfile.h"
#include "keylog/store/station.h"
#include "tests/harness/hostile.h"
#include "tests/keylog/support.h"

namespace {

// The station of the runs: QQ1ABC in SB on December 23.
void StationQq1abc() {
    snprintf(Station.ownCall, sizeof Station.ownCall, "QQ1ABC");
    Station.modeCode = 2;
    Station.isOperating = true;
    snprintf(Texts.dateText, sizeof Texts.dateText, "DEC.23");
    snprintf(Texts.yearText, sizeof Texts.yearText, "2026");
}

// A log of two QSOs as keylog writes it (made once).
const std::string& GoodLog() {
    static std::string log;
    if (log.empty()) {
        HarnessScript s;
        s.Key(' ').Keys("QQ2XYZ").Key(9).Keys("25").Key(13).Keys("QQ3DEF").Key(9).Keys("1").Key(13);
        HarnessResult r = HarnessRun(s, [] {
            StationQq1abc();
            RecoverLog();
            KeylogOperatingScreen(2, 1);
            KeylogRunPasses();
        });
        log = r.File("QQ1ABC.all");
    }
    return log;
}

// The files of the start-up, each with a good text and one of bad numbers.
std::vector<HostileFile> StartFiles() {
    return {
        {"Texts.lst", "F1: CQ $\r\nF2: #\r\nF3: TU\r\nF4: QRZ\r\nF5: @\r\n",
         "F1: 99999999999999999999\r\n-1: -1\r\nF3: #####$$$$$\r\n"},
        {"Points.lst", "1,2,3,4,5,6,7,8,9\r\n", "-5,999999999999,300,-0,255,65536\r\n"},
        {"Stns.lst", "QQ1ABC\r\nQQ2XYZ OP\r\n", "QQ99999999999999999\r\n-1\r\n"},
        {"Vel_Brod.ini", "QQ1ABC\r\n121\r\n1007\r\n13\r\n1\r\n",
         "QQ1ABC\r\n999\r\n-99999999999\r\n-5\r\n99999999999999999999\r\n"},
        {"QQ1ABC.all", GoodLog(),
         GoodLog() + "DEC.23.2026  3.5   0  SB  12:13  QQ4KLM       99999  -9999  99999\r\n"
                     "DEC.99.9999  9.9  -1  CW  99:99  QQ5MMM       4294967296 -1 65536\r\n"},
    };
}

// The readers of the start-up in their order, as an ordinary user; the growth of the peak memory last.
void StartUpReaders() {
    HostileDropRights();
    long before = HostilePeakKb();
    LoadTexts();
    LoadPoints();
    LoadStations();
    LoadSettings();
    StationQq1abc();
    RecoverLog();
    fprintf(stderr, "peak growth %ld kB\n", HostilePeakKb() - before);
}

// All screens of a run as one text.
std::string Screens(const HarnessResult& r) {
    std::string all;
    for (auto& s : r.snaps) all += s.Dump();
    return all + r.screen.Dump();
}

// The peak growth a run printed, in kB.
long PeakGrowth(const std::string& err) {
    size_t at = err.find("peak growth ");
    return at == std::string::npos ? -1 : atol(err.c_str() + at + 12);
}

}  // namespace

TEST(HostileFiles, EveryStartFileInEveryForm) {
    std::vector<HostileFile> files = StartFiles();
    int runs = 0;
    for (const HostileFile& file : files) {
        std::string name = file.name;
        bool isLog = name == "QQ1ABC.all";
        // The notices of the texts and the points tell the reason and go on; a folder is no settings
        // file nor station list (nothing is lost); any other refusal stops the start.
        bool hasNotice = name == "Texts.lst" || name == "Points.lst";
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
            for (int k = 0; k < 4; k++) s.Snap().Key(' ');
            HarnessResult r = HarnessRun(s, StartUpReaders, o);
            runs++;
            std::string stop = HostileStopLine(form, file.name);
            bool stops = !stop.empty() && !hasNotice && !(form == HostileDirectory && !isLog);
            if (stops) {
                ASSERT_EQ(r.end, EndExited) << what << "\n" << r.err;
                EXPECT_EQ(r.exitCode, 2) << what;
                EXPECT_EQ(r.err, stop + "\n") << what;
            } else {
                ASSERT_EQ(r.end, EndReturned) << what << "\n" << r.err << Screens(r);
                EXPECT_EQ(r.err.find("Runtime error"), std::string::npos) << what << r.err;
                EXPECT_GE(PeakGrowth(r.err), 0) << what;
                EXPECT_LT(PeakGrowth(r.err), 6 * 1024) << what << ": the file was read into memory";
            }
            if (hasNotice && !stop.empty()) {
                EXPECT_NE(Screens(r).find("FILE \"" + name + "\" CANNOT BE READ"), std::string::npos) << what;
                EXPECT_NE(Screens(r).find("(" + HostileReason(form) + ")"), std::string::npos) << what;
            }
            // The old log: kept whole as the backup when it was read, untouched when it was refused.
            std::string log = isLog ? placed : GoodLog();
            if (isLog && form == HostileLinkToFile) {
                EXPECT_EQ(r.File("QQ1ABC.all.target"), file.good) << what;
            } else if (isLog && stops) {
                EXPECT_FALSE(r.Exists("QQ1ABC.bak")) << what;
                struct stat st;
                ASSERT_EQ(lstat((dir + "/QQ1ABC.all").c_str(), &st), 0) << what;
                // The thing in the log's place is as it was: same kind, a mode 000 never made 0200.
                mode_t kind = form == HostileDirectory ? S_IFDIR
                              : form == HostileFifo    ? S_IFIFO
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
                EXPECT_EQ(r.File("QQ1ABC.bak"), log) << what;
            }
        }
    }
    EXPECT_EQ(runs, 5 * HostileFormCount);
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
            StationQq1abc();
            RecoverLog();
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
    ASSERT_EQ(symlink("conf/station.ini", (dir + "/Vel_Brod.ini").c_str()), 0);
    HarnessOptions o;
    o.dir = dir;
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        StationQq1abc();
            SaveSettings();
    }, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    struct stat st;
    ASSERT_EQ(lstat((dir + "/Vel_Brod.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a plain file";
    std::string written = r.File("conf/station.ini");
    EXPECT_EQ(written.substr(0, 8), "QQ1ABC\r\n") << written;
    ASSERT_EQ(stat((dir + "/conf/station.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u) << "the settings file is not marked read-only";
}
