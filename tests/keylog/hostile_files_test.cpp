// Every file keylog reads at start, in every hostile form: the documented behaviour or one clear
// line naming the file and the reason, never a hang, a crash, a read of the whole file into memory,
// or an old log replaced or lost.
#include <gtest/gtest.h>
#include <stdio.h>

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

}  // namespace

TEST(HostileFiles, EveryStartFileInEveryForm) {
    // The notices of the texts and the points tell the reason and go on.
    int runs = HostileRunTable(StartFiles(), "QQ1ABC.all", StartUpReaders, {"Texts.lst", "Points.lst"});
    EXPECT_EQ(runs, 5 * HostileFormCount);
}

TEST(HostileFiles, ABackupThatCannotBeReplacedIsNamedAndTheLogKept) {
    // The old log becomes the backup by a rename; a folder or an immutable file in the backup's place
    // refuses it, and the report names the backup, not the log.
    HostileExpectBackupRefusal(GoodLog(), [] {
        StationQq1abc();
        RecoverLog();
    });
}

TEST(HostileFiles, ASettingsFileThatIsALinkIsWrittenThroughTheLink) {
    // The settings kept elsewhere through a link (a shared folder of settings): the quit writes the
    // file the link leads to, which ends read-only, and the link stays a link.
    HostileExpectWriteThroughLink("Vel_Brod.ini", "QQ1ABC", [] {
        StationQq1abc();
        SaveSettings();
    });
}
