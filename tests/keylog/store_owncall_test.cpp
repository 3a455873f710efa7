// The own call: as the settings file gives it, as the prompt takes it, and in every file a run writes;
// no file of a run holds a control byte but its line ends.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "keylog/core/program.h"
#include "keylog/core/state.h"
#include "keylog/store/station.h"
#include "tests/harness/harness.h"
#include "tests/harness/owncall.h"

namespace {

enum { Space = 32, Enter = 13, AltQ = 16, AltT = 20 };

// The lists a whole run reads, plain.
const std::pair<std::string, std::string> PointsFile = {"Points.lst", "1,2,3,4,0,0,0,0,0\r\n"};
const std::pair<std::string, std::string> PlainTexts = {
    "Texts.lst", "F1:  CQ TEST $\r\nF2:  #\r\nF3:  TU\r\nF4:  $\r\nF5:  @\r\nF6:  CL?\r\nF7:  NR?\r\n"
                 "F8:  BFR\r\nF9:  CQ $\r\nF10: CQ TEST $\r\n + : TU $\r\n - : TU\r\n \\ : ?\r\n"};

// A run from the first screen to the quit with band files: SB (its PTT port NONE), the own call of the
// settings or the keys typed at its prompt, one QSO.
HarnessScript WholeRun(const char* callKeys) {
    HarnessScript s;
    s.Key(Enter).Key(Enter).Key(Enter).Key(Enter).Key(Enter);  // memory, contest name, operation, mode, port
    s.Keys(callKeys).Key(Enter).Key(Enter);          // own call, "log is not found"
    s.Key(Enter).Key(Enter).Idle(100);               // category, sent number
    s.Keys("qq2xyz").Key(Space).Keys("1005").Key(Enter).Idle(100);
    s.Ext(AltQ).Key('Y').Key('Y');
    return s;
}

}  // namespace

/* ---------------------------------------------------------- settings file */

TEST(StoreOwnCall, TheSettingsFileGivesATrimmedUpperCaseCallOrNone) {
    for (auto& c : OwnCallLines()) {
        HarnessOptions o;
        o.files = {{"Vel_Brod.ini", c.line + "\r\n121\r\n"}};
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            LoadSettings();
            fprintf(stderr, "[%s] band %d", Station.ownCall, Station.band);
        }, o);
        ASSERT_EQ(r.end, EndReturned) << c.line;
        EXPECT_EQ(r.err, std::string("[") + c.call + "] band 1") << c.line;  // the other lines still read
    }
}

/* -------------------------------------------------------------- the prompt */

TEST(StoreOwnCall, ThePromptRefusesACallOfSpacesAndNamesTheFilesByTheTrimmedCall) {
    for (auto& c : OwnCallPrompts()) {
        SCOPED_TRACE(c.line);
        HarnessOptions o;
        o.files = {{"Vel_Brod.ini", c.line + "\r\n121\r\n"}};
        HarnessScript s;
        s.Key(Enter).Key(Enter).Key(Enter).Key(Enter);  // contest name, operation, mode (SB), PTT port
        s.events.insert(s.events.end(), c.keys.events.begin(), c.keys.events.end());
        s.Key(Enter).Key(Enter).Key(Enter);  // "log is not found", category, sent number
        HarnessResult r = HarnessRun(s, [] {
            StationSetup();
            fprintf(stderr, "[%s]", Station.ownCall);
        }, o);
        ExpectOwnCallTaken(r, c.call);
    }
}

/* ------------------------------------------------------------ every file */

TEST(StoreOwnCall, ALowerCaseCallOfTheSettingsIsUpperCaseInEveryFile) {
    HarnessOptions o;
    o.files = {{"Vel_Brod.ini", "qq1abc\r\n121\r\n"}, PointsFile, PlainTexts};
    HarnessResult r = HarnessRun(WholeRun(""), [] { KeylogMain(); }, o);
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const char* name : {"QQ1ABC.all", "QQ1ABC.sum", "QQ1ABC.rus", "QQ1ABC.1_8", "Vel_Brod.ini"}) {
        std::string text = r.File(name);
        EXPECT_NE(text.find("QQ1ABC"), std::string::npos) << name;
        EXPECT_EQ(text.find("qq1abc"), std::string::npos) << name << ":\n" << text;
    }
    EXPECT_NE(r.File("QQ1ABC.all").find("Station: QQ1ABC\r\n"), std::string::npos);
    EXPECT_EQ(HarnessLines(r.File("Vel_Brod.ini"))[0], "QQ1ABC");
}

TEST(StoreOwnCall, NoFileOfARunHoldsAControlByteButItsLineEnds) {
    // Control bytes in every file the run reads and writes back or quotes: the own call, the messages
    // (Alt+T writes them back), a station of the list whose short code is expanded.
    HarnessOptions o;
    o.files = {{"Vel_Brod.ini", "QQ\x1b]2;PWNED\x07\r\n111\r\n\x1b" "1001\r\n13\r\n1\r\n"},
               PointsFile,
               {"Texts.lst", "F1:  CQ\x1b[31m TEST\x07\r\nF2:  #\r\nF3:  TU\x08\r\nF4:  $\r\nF5:  @\r\n"},
               {"Stns.lst", "QQ0XYZ\x01\x1b[0m\r\nQQ5KLM\tclub\r\n"}};
    HarnessScript s;
    s.Key(Enter).Key(Enter).Key(Enter).Key(Enter).Key(Enter);  // memory, name, operation, mode (CW), port
    s.Key(Enter);                                               // the settings' call was no call: refused
    s.Keys("QQ1ABC").Key(Enter).Key(Enter).Key(Enter).Key(Enter).Idle(100);
    s.Keys("QQ2XYZ").Key(Space).Keys("1005").Key(Enter).Idle(2000);
    s.Keys("xyz").Key(Space).Keys("1006").Key(Enter).Idle(2000);
    s.Keys("klm").Key(Space).Keys("1007").Key(Enter).Idle(2000);
    s.Ext(AltT).Keys("X").Key(Enter).Idle(100);
    s.Ext(AltQ).Key('Y').Key('Y');
    HarnessResult r = HarnessRun(s, [] { KeylogMain(); }, o);
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.Exists("QQ1ABC.all"));
    std::string log = r.File("QQ1ABC.all");
    EXPECT_NE(log.find(" QQ2XYZ "), std::string::npos) << log;
    EXPECT_NE(log.find(" QQ0XYZ "), std::string::npos) << log;  // the list's call ends at its control byte
    EXPECT_NE(log.find(" QQ5KLM "), std::string::npos) << log;
    EXPECT_NE(r.File("Texts.lst").find("F1:  CQ [31m TEST X\r\n"), std::string::npos) << r.File("Texts.lst");
    unlink((r.dir + "/Stns.lst").c_str());  // read only, never written
    int files = 0;
    EXPECT_EQ(r.ControlBytes(&files), "");
    EXPECT_GE(files, 7);  // Points.lst, Texts.lst, Vel_Brod.ini, the log, .sum, .rus, .1_8
}
