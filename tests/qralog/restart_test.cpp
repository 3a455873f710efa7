// The band and mode qralog carries on in after a restart: those of the last QSO of the log when there
// is one (the settings file keeps only the band of the last quit), else the settings file's band in CW.
#include <gtest/gtest.h>

#include <string>

#include "qralog/core/program.h"
#include "tests/qralog/support.h"

namespace {

enum { ScanAltB = 48, ScanAltM = 50 };

// Types a QSO: the call, Enter (to the exchange), the exchange, Enter (logged).
void TypeQso(HarnessScript& s, const char* call, const char* rcvd) { s.Keys(call).Key(13).Keys(rcvd).Key(13); }

// The start-up keys of a run with the own call in the settings: any key after the memory check, the
// own call, the sent number (and any key for a missing log).
HarnessScript StartUp(bool logThere) {
    HarnessScript s;
    s.Key(13).Key(13);
    if (!logThere) s.Key(13);
    s.Key(13).Idle(100);
    return s;
}

// The beginning of a QSO line of the log: date, band, mode, time, call.
std::string LineStart(const char* band, const char* mode, const char* time, const char* call) {
    return std::string("DEC.23.2026  ") + band + "  " + mode + "  " + time + "  " + call;
}

// Runs the whole program.
void WholeProgram() { QralogMain(); }

}  // namespace

TEST(Restart, TheBandAndModeOfTheLastQsoComeBack) {
    const struct {
        const char* name;
        const char* settingsBand;  // line 2 of ZOR.ini
        std::string log;           // the log of the previous run ("" none)
        const char* band;          // where the next QSO is logged
        const char* mode;
    } cases[] = {
        {"no log, band 1", "1", "", "1.8", "CW"},
        {"no log, band 2", "2", "", "3.5", "CW"},
        {"last QSO 3.5 SB, settings band 1", "1",
         QralogLine("1.8", "CW", "12:01", "QQ2XYZ", "001", "005", '6') +
             QralogLine("3.5", "SB", "12:03", "QQ3DEF", "002", "006", '3'),
         "3.5", "SB"},
        {"last QSO 1.8 CW, settings band 2", "2",
         QralogLine("3.5", "SB", "12:01", "QQ2XYZ", "001", "005", '3') +
             QralogLine("1.8", "CW", "12:03", "QQ3DEF", "002", "006", '6'),
         "1.8", "CW"},
        {"last QSO 1.8 SB, settings band 2", "2", QralogLine("1.8", "SB", "12:03", "QQ3DEF", "001", "006", '3'),
         "1.8", "SB"},
    };
    for (auto& c : cases) {
        HarnessOptions o;
        o.start = {2026, 12, 23, 12, 12, 0};
        o.files.push_back({"ZOR.ini", std::string("QQ1ABC\r\n") + c.settingsBand + "\r\n001\r\n"});
        if (!c.log.empty()) o.files.push_back({"QQ1ABC.all", c.log});
        HarnessScript s = StartUp(!c.log.empty());
        TypeQso(s, "QQ4KLM", "7");
        s.Snap();
        HarnessResult r = HarnessRun(s, WholeProgram, o);
        ASSERT_EQ(r.end, EndOutOfKeys) << c.name << r.err;
        std::string log = r.File("QQ1ABC.all");
        EXPECT_NE(log.find(LineStart(c.band, c.mode, "12:12", "QQ4KLM")), std::string::npos) << c.name << "\n" << log;
        ASSERT_EQ(r.snaps.size(), 1u);
        // The entry line of the next QSO shows them too.
        EXPECT_EQ(r.snaps[0].Text(5, 21, 6), std::string(c.mode) + " " + c.band) << c.name << "\n" << r.snaps[0].Dump();
    }
}

TEST(Restart, AfterAKillTheRunGoesOnWhereItsLastQsoWas) {
    // The first run moves to 3.5 MHz and SB, logs a QSO there and is killed (its keys run out): no quit
    // rewrites the settings, which still say band 1.
    HarnessOptions o;
    o.start = {2026, 12, 23, 12, 10, 0};
    o.files.push_back({"ZOR.ini", "QQ1ABC\r\n1\r\n001\r\n"});
    HarnessScript first = StartUp(false);
    TypeQso(first, "QQ2XYZ", "5");
    first.Ext(ScanAltB).Ext(ScanAltM);
    TypeQso(first, "QQ3DEF", "6");
    HarnessResult r1 = HarnessRun(first, WholeProgram, o);
    ASSERT_EQ(r1.end, EndOutOfKeys) << r1.err;
    ASSERT_NE(r1.File("QQ1ABC.all").find(LineStart("3.5", "SB", "12:10", "QQ3DEF")), std::string::npos)
        << r1.File("QQ1ABC.all");

    HarnessScript second = StartUp(true);
    TypeQso(second, "QQ4KLM", "7");
    o.dir = r1.dir;
    o.files.clear();
    o.start = {2026, 12, 23, 12, 12, 0};
    HarnessResult r2 = HarnessRun(second, WholeProgram, o);
    ASSERT_EQ(r2.end, EndOutOfKeys) << r2.err;
    std::string log = r2.File("QQ1ABC.all");
    EXPECT_NE(log.find(LineStart("3.5", "SB", "12:12", "QQ4KLM")), std::string::npos) << log;
}
