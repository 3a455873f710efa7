// Every file qralog reads at start, in every hostile form: the documented behaviour or one clear
// line naming the file and the reason, never a hang, a crash, a read of the whole file into memory,
// or an old log replaced or lost.
#include <gtest/gtest.h>
#include <stdio.h>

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

}  // namespace

TEST(HostileFiles, EveryStartFileInEveryForm) {
    ASSERT_NE(GoodLog().find("QQ3DEF"), std::string::npos);
    int runs = HostileRunTable(StartFiles(), "QQ1ABC.all", StartUpReaders, {});
    EXPECT_EQ(runs, 3 * HostileFormCount);
}

TEST(HostileFiles, ABackupThatCannotBeReplacedIsNamedAndTheLogKept) {
    // The old log becomes the backup by a rename; a folder or an immutable file in the backup's place
    // refuses it, and the report names the backup, not the log.
    HostileExpectBackupRefusal(GoodLog(), [] {
        snprintf(QraStation.ownCall, sizeof QraStation.ownCall, "QQ1ABC");
        RecoverQraLog();
    });
}

TEST(HostileFiles, ASettingsFileThatIsALinkIsWrittenThroughTheLink) {
    // The settings kept elsewhere through a link (a shared folder of settings): the quit writes the
    // file the link leads to, which ends read-only, and the link stays a link.
    HostileExpectWriteThroughLink("ZOR.ini", "QQ1ABC", [] {
        snprintf(QraStation.ownCall, sizeof QraStation.ownCall, "QQ1ABC");
        WriteSettings();
    });
}
