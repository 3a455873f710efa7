// The operator's Cabrillo header (Cabrillo.hdr): which lines are taken as written, which are left out
// and how the one report names them; and the lines in the .cbr of both programs, in place of the
// program's own tags, by --export and at the quit.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/cabrillo.h"
#include "formats/cabrillo_header.h"
#include "keylog/reports/export.h"
#include "platform/program.h"
#include "qralog/core/state.h"
#include "qralog/files/export.h"
#include "qralog/files/quit.h"
#include "qralog/files/recovery.h"
#include "tests/formats/readers.h"
#include "tests/harness/harness.h"

namespace {

// The lines of a header file taken one by one: what is kept and the report.
struct Taken {
    std::vector<std::string> kept;
    std::string report;
};
Taken TakeLines(const std::vector<std::string>& lines) {
    static CabrilloHeader h;
    CabrilloHeaderClear(&h);
    for (size_t i = 0; i < lines.size(); i++) CabrilloHeaderTake(&h, lines[i].c_str(), (int)i + 1, false);
    Taken t;
    for (int i = 0; i < h.count; i++) t.kept.push_back(h.lines[i]);
    t.report = h.report;
    return t;
}

TEST(CabrilloHeader, EachLineIsTakenAsWrittenOrNamedWithItsReason) {
    const struct {
        const char* line;
        const char* why;  // nullptr: taken
    } cases[] = {
        {"CATEGORY-POWER: LOW", nullptr},
        {"CATEGORY-TRANSMITTER: ONE", nullptr},
        {"category-assisted: non-assisted", nullptr},  // the case does not matter; written as it is
        {"CATEGORY-BAND: 80M", nullptr},
        {"CATEGORY-MODE: CW", nullptr},
        {"CATEGORY-OPERATOR: MULTI-OP", nullptr},
        {"CATEGORY-STATION: PORTABLE", nullptr},
        {"CATEGORY-TIME: 6-HOURS", nullptr},
        {"CATEGORY-OVERLAY: ROOKIE", nullptr},
        {"NAME: Qq Operator", nullptr},
        {"ADDRESS: 1 Made-up Street", nullptr},
        {"ADDRESS: Qqtown", nullptr},  // an address takes several lines
        {"EMAIL: qq1abc@example.invalid", nullptr},
        {"OPERATORS: QQ1ABC QQ2XYZ", nullptr},
        {"CLUB: Made-up Radio Club", nullptr},
        {"LOCATION: QQ", nullptr},
        {"SOAPBOX: Good conditions on 80", nullptr},
        {"SOAPBOX: and a quiet 160", nullptr},
        {"   ", nullptr},  // blank: skipped, nothing said
        {"CATEGORY-POWER: MEDIUM", "not a Cabrillo 3.0 value"},
        {"CATEGORY-BAND: 30M", "not a Cabrillo 3.0 value"},
        {"CATEGORY-MODE:", "no value"},
        {"NAME: Another Name", "given twice"},
        {"FAVOURITE-ANTENNA: dipole", "unknown tag"},
        {"CALLSIGN: QQ9ZZZ", "the program writes it"},
        {"CLAIMED-SCORE: 999999", "the program writes it"},
        {"QSO:  3500 CW 2026-12-23 1201 QQ1ABC 1001 QQ2AAA 2005", "the program writes it"},
        {"just a remark", "no \"TAG: value\" line"},
    };
    std::vector<std::string> lines, kept;
    std::string report = "Cabrillo.hdr: left out";
    int n = 0;
    for (auto& c : cases) {
        lines.push_back(c.line);
        n++;
        if (!c.why) {
            if (c.line[strspn(c.line, " ")]) kept.push_back(c.line);
            continue;
        }
        // Alone in a file, a line is left out for its own reason (a repeat alone is no repeat).
        Taken one = TakeLines({c.line});
        bool repeat = std::string(c.why) == "given twice";
        EXPECT_EQ(one.kept.size(), repeat ? 1u : 0u) << c.line;
        if (!repeat) {
            EXPECT_NE(one.report.find(std::string("line 1 ")), std::string::npos) << one.report;
            EXPECT_NE(one.report.find(std::string("(") + c.why + ")"), std::string::npos) << one.report;
        }
    }
    Taken all = TakeLines(lines);
    EXPECT_EQ(all.kept, kept);
    // One line names every line left out, by number, tag (and the value of a category) and reason.
    EXPECT_EQ(all.report.substr(0, 23), "Cabrillo.hdr: left out ");
    for (int i = 0; i < n; i++) {
        if (!cases[i].why) continue;
        std::string item = "line " + std::to_string(i + 1) + " ";
        size_t at = all.report.find(item);
        if (at == std::string::npos) {
            EXPECT_NE(all.report.find(" ..."), std::string::npos) << all.report;  // cut where it was full
            continue;
        }
        EXPECT_NE(all.report.find(std::string("(") + cases[i].why + ")", at), std::string::npos) << cases[i].line;
    }
    EXPECT_LE(all.report.size(), (size_t)CabrilloHeaderReportMax);
    EXPECT_EQ(TakeLines({"CATEGORY-POWER: MEDIUM"}).report,
              "Cabrillo.hdr: left out line 1 CATEGORY-POWER: MEDIUM (not a Cabrillo 3.0 value)");
    EXPECT_EQ(TakeLines({"CATEGORY-POWER: LOW", "FOO: bar", "CATEGORY-BAND: 30M"}).report,
              "Cabrillo.hdr: left out line 2 FOO (unknown tag); line 3 CATEGORY-BAND: 30M (not a Cabrillo 3.0 value)");
    EXPECT_EQ(TakeLines({"NAME: Qq", "", "EMAIL: qq@example.invalid"}).report, "");
}

/* ------------------------------------------------------- in the .cbr files */

const char Rule[] = "___________________________________________________________________";

const char KeylogLog[] =
    "Contest: REPUBLIC OF BASHKORTOSTAN OPEN CHAMPIONSHIP\r\nStation: QQ1ABC\r\nLOG for ALL BANDs\r\n"
    "DEC.23.2026  1.8       CW  12:01  QQ2AAA       1001   2005     2\r\n";

// The header file of the tests: a replacement of the band the program would claim, new tags, an
// unknown tag and a value Cabrillo does not know.
const char HeaderFile[] =
    "CATEGORY-BAND: ALL\r\n"
    "CATEGORY-POWER: LOW\r\n"
    "FAVOURITE-ANTENNA: dipole\r\n"
    "NAME: Qq Operator\r\n"
    "CATEGORY-TRANSMITTER: THREE\r\n"
    "SOAPBOX: made-up remark\r\n";

const char HeaderReport[] =
    "Cabrillo.hdr: left out line 3 FAVOURITE-ANTENNA (unknown tag); line 5 CATEGORY-TRANSMITTER: THREE "
    "(not a Cabrillo 3.0 value)";

// The header of a .cbr: its lines up to the first QSO.
std::vector<std::string> CabrilloHead(const std::string& cbr) {
    std::vector<std::string> head;
    for (auto& l : HarnessLines(cbr)) {
        if (l.compare(0, 4, "QSO:") == 0) break;
        head.push_back(l);
    }
    return head;
}

TEST(CabrilloHeader, KeylogsExportPutsTheLinesInAndNamesTheRestOnStandardError) {
    HarnessOptions o;
    o.files = {{"Vel_Brod.ini", "QQ1ABC\r\n111\r\n1002\r\n13\r\n1\r\n"}, {"QQ1ABC.all", KeylogLog},
               {"Cabrillo.hdr", HeaderFile}};
    HarnessResult r = HarnessRun(HarnessScript(), [] { ProgramExit(RunExport()); }, o);
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, std::string("keylog: ") + HeaderReport + "\n");
    const std::vector<std::string> want = {
        "START-OF-LOG: 3.0",
        "CONTEST: REPUBLIC-OF-BASHKORTOSTAN-OPEN-CHAMPIONSHIP",
        "CALLSIGN: QQ1ABC",
        "CATEGORY-OPERATOR: SINGLE-OP",
        "CATEGORY-BAND: ALL",  // the file's, in place of the 160M a one-band log would claim
        "CATEGORY-MODE: CW",
        "CATEGORY-POWER: LOW",
        "NAME: Qq Operator",
        "SOAPBOX: made-up remark",
        "CLAIMED-SCORE: 2",
        "CREATED-BY: keylog 1.0",
    };
    EXPECT_EQ(CabrilloHead(r.File("QQ1ABC.cbr")), want);
    CabrilloLog cbr = ReadCabrillo(r.File("QQ1ABC.cbr"), 1);
    EXPECT_TRUE(cbr.started && cbr.ended && cbr.crlf && cbr.ascii);
    EXPECT_EQ(cbr.qsos.size(), 1u);
    EXPECT_EQ(r.File("Cabrillo.hdr"), HeaderFile);  // read, never written

    // Without the file the program claims the one band of the log, as before.
    o.files.pop_back();
    HarnessResult plain = HarnessRun(HarnessScript(), [] { ProgramExit(RunExport()); }, o);
    ASSERT_EQ(plain.end, EndExited) << plain.err;
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(ReadCabrillo(plain.File("QQ1ABC.cbr"), 1).tags["CATEGORY-BAND"], "160M");
}

TEST(CabrilloHeader, QralogsQuitPutsTheLinesInAndNamesTheRestAfterTheEnd) {
    HarnessOptions o;
    o.files = {{"ZOR.ini", "QQ1ABC\r\n1\r\n002\r\n"},
               {"QQ1ABC.all", "DEC.23.2026  1.8  CW  12:01  QQ2AAA       599 001 599 005        6\r\n"},
               {"Cabrillo.hdr", std::string(HeaderFile) + "CATEGORY-MODE: MIXED\r\nCONTEST: QQ-MADE-UP-CUP\r\n"}};
    HarnessResult r = HarnessRun(HarnessScript().Key('Y'), [] {
        snprintf(qra::QraStation.ownCall, sizeof qra::QraStation.ownCall, "QQ1ABC");
        qra::QraLogTable.limit = qra::LogSlots;
        qra::RecoverQraLog();
        qra::QuitSequence();
    }, o);
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;  // a line left out of the header is no file left unwritten
    EXPECT_EQ(r.err, std::string(HeaderReport) + "\n");
    CabrilloLog cbr = ReadCabrillo(r.File("QQ1ABC.cbr"), 2);
    EXPECT_EQ(cbr.tags["CONTEST"], "QQ-MADE-UP-CUP");
    EXPECT_EQ(cbr.tags["CATEGORY-MODE"], "MIXED");
    EXPECT_EQ(cbr.tags["CATEGORY-BAND"], "ALL");
    EXPECT_EQ(cbr.tags["CATEGORY-POWER"], "LOW");
    EXPECT_EQ(cbr.tags.count("FAVOURITE-ANTENNA"), 0u);
    EXPECT_EQ(cbr.tags.count("CATEGORY-TRANSMITTER"), 0u);
    EXPECT_EQ(cbr.qsos.size(), 1u);
    std::vector<std::string> head = CabrilloHead(r.File("QQ1ABC.cbr"));
    EXPECT_EQ(std::count(head.begin(), head.end(), "CATEGORY-MODE: MIXED"), 1);  // once, in the program's place
    EXPECT_EQ(head[1], "CONTEST: QQ-MADE-UP-CUP");
}

}  // namespace

namespace {

TEST(CabrilloHeader, TheDemosSampleIsTakenWhole) {
    std::string here = __FILE__;
    std::string sample = HarnessReadFile(here.substr(0, here.rfind("/tests/")) + "/demo/Cabrillo.hdr");
    ASSERT_FALSE(sample.empty());
    Taken t = TakeLines(HarnessLines(sample));
    EXPECT_EQ(t.report, "");
    EXPECT_GE(t.kept.size(), 5u);
}

}  // namespace
