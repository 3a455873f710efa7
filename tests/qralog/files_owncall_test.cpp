// The own call: as "ZOR.ini" gives it, as the prompt takes it, and in every file a run writes; no
// file of a run holds a control byte but its line ends.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "qralog/core/program.h"
#include "qralog/core/state.h"
#include "qralog/files/recovery.h"
#include "qralog/files/settings.h"
#include "qralog/files/startup.h"
#include "tests/qralog/support.h"
#include "tests/harness/owncall.h"

using namespace qra;

namespace {

enum { Space = 32, Enter = 13, AltQ = 16 };

// A whole run: the memory check, the own call of the settings or the keys typed at its prompt, the
// missing log, the sent number, one QSO, the quit.
HarnessScript WholeRun(const char* callKeys) {
    HarnessScript s;
    s.Key(Enter).Keys(callKeys).Key(Enter).Key(Enter).Key(Enter).Idle(100);
    s.Keys("qq2xyz").Key(Space).Keys("5").Key(Enter).Idle(100);
    s.Ext(AltQ).Keys("Y");
    return s;
}

}  // namespace

/* ---------------------------------------------------------- settings file */

TEST(FilesOwnCall, TheSettingsFileGivesATrimmedUpperCaseCallOrNone) {
    for (auto& c : OwnCallLines()) {
        HarnessOptions o;
        o.files = {{"ZOR.ini", c.line + "\r\n2\r\n7\r\n"}};
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            ReadSettings();
            fprintf(stderr, "[%s] %d %s", QraStation.ownCall, QraStation.band, QraStation.sentText);
        }, o);
        ASSERT_EQ(r.end, EndReturned) << c.line;
        EXPECT_EQ(r.err, std::string("[") + c.call + "] 2 007") << c.line;  // the other lines still read
    }
}

/* -------------------------------------------------------------- the prompt */

TEST(FilesOwnCall, ThePromptRefusesACallOfSpacesAndNamesTheFilesByTheTrimmedCall) {
    for (auto& c : OwnCallPrompts()) {
        SCOPED_TRACE(c.line);
        HarnessOptions o;
        o.files = {{"ZOR.ini", c.line + "\r\n1\r\n"}};
        HarnessScript s;
        s.Key(Enter);  // the memory check
        s.events.insert(s.events.end(), c.keys.events.begin(), c.keys.events.end());
        s.Key(Enter).Key(Enter);  // "log is not found", the sent number
        HarnessResult r = HarnessRun(s, [] {
            StartUp();
            fprintf(stderr, "[%s]", QraStation.ownCall);
        }, o);
        ExpectOwnCallTaken(r, c.call);
    }
}

/* ------------------------------------------------------------ every file */

TEST(FilesOwnCall, ALowerCaseCallOfTheSettingsIsUpperCaseInEveryFile) {
    HarnessOptions o;
    o.files = {{"ZOR.ini", "qq1abc\r\n1\r\n001\r\n"}};
    HarnessResult r = HarnessRun(WholeRun(""), [] { QralogMain(); }, o);
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const char* name : {"QQ1ABC.all", "QQ1ABC.sum", "QQ1ABC.rus", "ZOR.ini"}) {
        std::string text = r.File(name);
        EXPECT_NE(text.find("QQ1ABC"), std::string::npos) << name;
        EXPECT_EQ(text.find("qq1abc"), std::string::npos) << name << ":\n" << text;
    }
    EXPECT_NE(r.File("QQ1ABC.all").find("Station: QQ1ABC\r\n"), std::string::npos);
    EXPECT_EQ(HarnessLines(r.File("ZOR.ini"))[0], "QQ1ABC");
}

TEST(FilesOwnCall, NoFileOfARunHoldsAControlByteButItsLineEnds) {
    // Control bytes in the own call and the sent number of the settings, and in a station of the list
    // whose key is expanded into the logged call.
    HarnessOptions o;
    o.files = {{"ZOR.ini", "QQ\x1b]2;PWNED\x07\r\n1\r\n\x1b" "5\r\n"}, {"Stns.lst", "QQ0XYZ\x01\x1b[0m\r\nQQ5KLM\tclub\r\n"}};
    HarnessScript s;
    s.Key(Enter).Key(Enter);  // the memory check; the settings' call was no call: refused
    s.Keys("QQ1ABC").Key(Enter).Key(Enter).Key(Enter).Idle(100);
    s.Keys("xyz").Key(Space).Keys("5").Key(Enter).Idle(100);
    s.Keys("klm").Key(Space).Keys("6").Key(Enter).Idle(100);
    s.Ext(AltQ).Keys("Y");
    HarnessResult r = HarnessRun(s, [] { QralogMain(); }, o);
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string log = r.File("QQ1ABC.all");
    EXPECT_NE(log.find(" QQ0XYZ "), std::string::npos) << log;  // the list's call ends at its control byte
    EXPECT_NE(log.find(" QQ5KLM "), std::string::npos) << log;
    unlink((r.dir + "/Stns.lst").c_str());  // read only, never written
    int files = 0;
    EXPECT_EQ(r.ControlBytes(&files), "");
    EXPECT_GE(files, 4);  // ZOR.ini, the log, .sum, .rus
}
