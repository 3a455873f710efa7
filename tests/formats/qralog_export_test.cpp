// qralog's exports of a small log: both files byte for byte, and read back by the test readers against
// the log and the summary.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/program.h"
#include "qralog/core/state.h"
#include "qralog/files/export.h"
#include "qralog/files/quit.h"
#include "qralog/files/recovery.h"
#include "tests/formats/readers.h"
#include "tests/harness/harness.h"

namespace {

/* ---------------------------------------------------------------- the log */

// One QSO of the log, with the texts the log line carries.
struct LoggedQso {
    // The pointers are borrowed, so the texts must outlive the struct. sent and rcvd hold the
    // exchange without the signal report, which LogLine adds from the mode.
    const char *date, *band, *mode, *time, *call, *sent, *rcvd;
    // A single character, printed as it stands; '-' marks the dupe and adds nothing to the score.
    // The table gives 6 + 3 + 3 + 6 = 18 points, and the two stations add 10 for QQ2AAA and 20 for
    // the "3M" call, which makes the 48 of the golden Cabrillo file.
    char points;
};

// Both bands in CW and SB across New Year: a "3M" call, a "?" exchange, a station again in the next
// tour and a dupe within it.
const LoggedQso Qsos[] = {
    {"DEC.31.2026", "1.8", "CW", "23:58", "QQ2AAA", "001", "012", '6'},
    {"DEC.31.2026", "3.5", "SB", "23:59", "QQ3M/P", "002", "005/23", '3'},
    {"JAN.01.2027", "3.5", "SB", "00:01", "QQ3M/P", "003", "?", '3'},
    {"JAN.01.2027", "1.8", "CW", "00:02", "QQ2AAA", "004", "014", '6'},
    {"JAN.01.2027", "1.8", "CW", "00:03", "QQ2AAA", "005", "015", '-'},
};
const int QsoCount = (int)(sizeof Qsos / sizeof Qsos[0]);

// A log line in the columns of the log file.
std::string LogLine(const LoggedQso& q) {
    // Both reports fill four columns, so the number after them starts in the same place in CW and
    // SB.
    const char* report = q.mode[0] == 'C' ? "599 " : "59  ";
    char line[96];
    // Only the call and the received number are padded here. The other texts must already have
    // their full width (11, 3, 2, 5 and 3 characters), or every later column shifts. A line comes
    // to 68 characters with its CR LF, well inside the buffer.
    snprintf(line, sizeof line, "%s  %s  %s  %s  %-12s %s%s %s%-7s    %c\r\n", q.date, q.band, q.mode, q.time, q.call,
             report, q.sent, report, q.rcvd, q.points);
    return line;
}

const char Rule[] = "___________________________________________________________________";

// The log file: its header and the QSO lines.
std::string LogFile() {
    // The contest name here differs from the one in the golden files, so a CONTEST tag copied from
    // this header would fail the comparison.
    std::string log = "Contest: YAROSLAV  OPEN  CHAMPIONSHIP\r\nStation: QQ1ABC\r\nLOG for ALL BANDs\r\n" +
                      std::string(Rule) + "\r\n\r\n" +
                      "DATE         BAND MODE UT    STN          SENT     RCVD        QSO\r\n"
                      "                                                               pts\r\n" +
                      std::string(Rule) + "\r\n\r\n";
    // The QSO lines end the file, with no closing block after them. The long log relies on this
    // when it cuts the text at the first QSO.
    for (auto& q : Qsos) log += LogLine(q);
    return log;
}

const char Settings[] = "QQ1ABC\r\n1\r\n006\r\n";

/* --------------------------------------------------------------- golden */

const std::vector<std::string> GoldenCabrillo = {
    "START-OF-LOG: 3.0",
    "CONTEST: YAROSLAVL-OPEN-CHAMPIONSHIP",
    "CALLSIGN: QQ1ABC",
    "CATEGORY-OPERATOR: SINGLE-OP",
    "CATEGORY-BAND: ALL",
    "CATEGORY-MODE: MIXED",
    "CLAIMED-SCORE: 48",
    "CREATED-BY: qralog 1.0",
    "QSO:  1800 CW 2026-12-31 2358 QQ1ABC        599 001 QQ2AAA        599 012",
    "QSO:  3500 PH 2026-12-31 2359 QQ1ABC        59  002 QQ3M/P        59  005/23",
    "QSO:  3500 PH 2027-01-01 0001 QQ1ABC        59  003 QQ3M/P        59  ?",
    "QSO:  1800 CW 2027-01-01 0002 QQ1ABC        599 004 QQ2AAA        599 014",
    "QSO:  1800 CW 2027-01-01 0003 QQ1ABC        599 005 QQ2AAA        599 015",
    "END-OF-LOG:",
};

// The tails shared by the golden records; the number in each ADIF tag is the length of its value,
// so a changed text needs a changed count. They must stay above GoldenAdif, because objects of one
// source file are initialized in the order of their definitions and the records are built from
// these strings.
const std::string Cw = " <MODE:2>CW <RST_SENT:3>599 <RST_RCVD:3>599 <STATION_CALLSIGN:6>QQ1ABC";
const std::string Sb = " <MODE:3>SSB <RST_SENT:2>59 <RST_RCVD:2>59 <STATION_CALLSIGN:6>QQ1ABC";
const std::string Contest = " <CONTEST_ID:27>YAROSLAVL-OPEN-CHAMPIONSHIP <EOR>";

// The creation time is part of the byte comparison, so the run has to see 12:00:00 on 23 December
// 2026 as its clock. It is independent of the dates in the log, which are later.
const std::vector<std::string> GoldenAdif = {
    "qralog 1.0: the QQ1ABC log in ADIF",
    "<ADIF_VER:5>3.1.4",
    "<PROGRAMID:6>qralog",
    "<PROGRAMVERSION:3>1.0",
    "<CREATED_TIMESTAMP:15>20261223 120000",
    "<EOH>",
    "<CALL:6>QQ2AAA <QSO_DATE:8>20261231 <TIME_ON:4>2358 <BAND:4>160m" + Cw +
        " <STX_STRING:7>599 001 <SRX_STRING:7>599 012" + Contest,
    "<CALL:6>QQ3M/P <QSO_DATE:8>20261231 <TIME_ON:4>2359 <BAND:3>80m" + Sb +
        " <STX_STRING:6>59 002 <SRX_STRING:9>59 005/23" + Contest,
    "<CALL:6>QQ3M/P <QSO_DATE:8>20270101 <TIME_ON:4>0001 <BAND:3>80m" + Sb +
        " <STX_STRING:6>59 003 <SRX_STRING:4>59 ?" + Contest,
    "<CALL:6>QQ2AAA <QSO_DATE:8>20270101 <TIME_ON:4>0002 <BAND:4>160m" + Cw +
        " <STX_STRING:7>599 004 <SRX_STRING:7>599 014" + Contest,
    "<CALL:6>QQ2AAA <QSO_DATE:8>20270101 <TIME_ON:4>0003 <BAND:4>160m" + Cw +
        " <STX_STRING:7>599 005 <SRX_STRING:7>599 015" + Contest,
};

TEST(QralogExport, BothFilesOfASmallLogAreByteExact) {
    HarnessOptions o;
    o.files = {{"ZOR.ini", Settings}, {"QQ1ABC.all", LogFile()}};
    // The script is empty because an export needs no keys. ProgramExit turns the function's return
    // value into the exit code that the harness reports.
    HarnessResult r = HarnessRun(HarnessScript(), [] { ProgramExit(qra::RunExport()); }, o);
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.File("QQ1ABC.cbr"), JoinedLines(GoldenCabrillo));
    EXPECT_EQ(r.File("QQ1ABC.adi"), JoinedLines(GoldenAdif));
    EXPECT_EQ(r.File("QQ1ABC.all"), LogFile());  // read, never rewritten
    EXPECT_EQ(r.File("ZOR.ini"), Settings);
    EXPECT_FALSE(r.Exists("QQ1ABC.bak"));
}

TEST(QralogExport, ANoteLineWithATimeIsNoQsoAsAtAStart) {
    // Long, with a ":" and no "SCORE", but its fields do not stand where a QSO's do.
    std::string log = LogFile();
    const std::string second = LogLine(Qsos[1]);
    // The note goes between the second and third QSO, so the unchanged golden files show both that
    // it gives no record and that reading goes on after it.
    log.insert(log.find(second) + second.size(), "Operator note 23:59 - the band went quiet, nothing heard for ten minutes\r\n");
    HarnessOptions o;
    o.files = {{"ZOR.ini", Settings}, {"QQ1ABC.all", log}};
    HarnessResult r = HarnessRun(HarnessScript(), [] { ProgramExit(qra::RunExport()); }, o);
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.File("QQ1ABC.cbr"), JoinedLines(GoldenCabrillo));
    EXPECT_EQ(r.File("QQ1ABC.adi"), JoinedLines(GoldenAdif));
}

TEST(QralogExport, AMissingLogIsOneLineAndCodeTwo) {
    HarnessOptions o;
    o.files = {{"ZOR.ini", Settings}};
    HarnessResult r = HarnessRun(HarnessScript(), [] { ProgramExit(qra::RunExport()); }, o);
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 2);
    // The settings are there and the log is not, so the own call from ZOR.ini is what names the
    // file in the message.
    EXPECT_EQ(r.err, "qralog: cannot read the log QQ1ABC.all (No such file or directory)\n");
    EXPECT_FALSE(r.Exists("QQ1ABC.cbr"));
}

/* ---------------------------------------------------------- a long log */

// A made-up call for QSO i of a long log: QQ, a digit and three letters, different for every i.
std::string LongLogCall(int i) {
    // The digit changes fastest, then the letters from left to right: i = 123 gives QQ3MAA and i =
    // 5002 gives QQ2GTA. Calls repeat only after 10 * 26 * 26 * 26 = 175760 QSOs.
    char call[8] = {'Q', 'Q', (char)('0' + i % 10), (char)('A' + i / 10 % 26), (char)('A' + i / 260 % 26),
                    (char)('A' + i / 6760 % 26), 0};
    return call;
}

TEST(QralogExport, ALogLongerThanTheQsoTableExportsEveryLineOnce) {
    // Three QSOs past the table's 5000: each is exported from its own line, none as a copy of QSO 5000.
    const int n = qra::LogSlots + 3;
    std::vector<std::string> calls, times;
    std::string log = LogFile();
    log.resize(log.find(LogLine(Qsos[0])));  // the header only
    for (int i = 0; i < n; i++) {
        char time[6], sent[4];
        // The time starts again at 00:00 after 1440 QSOs under the same date, and the sent number
        // after 1000. Only the call tells all the QSOs apart.
        snprintf(time, sizeof time, "%02d:%02d", i / 60 % 24, i % 60);
        snprintf(sent, sizeof sent, "%03d", i % 1000);
        calls.push_back(LongLogCall(i));
        times.push_back(std::string(time, 2) + std::string(time + 3, 2));
        // q points into time, sent and the newest element of calls, so its line must be written
        // before the next round; another push_back may move the strings.
        LoggedQso q = {"JAN.02.2027", i % 2 ? "3.5" : "1.8", "CW", time, calls.back().c_str(), sent, "001", '6'};
        log += LogLine(q);
    }
    HarnessOptions o;
    o.files = {{"ZOR.ini", Settings}, {"QQ1ABC.all", log}};
    o.timeoutMs = 60000;
    HarnessResult r = HarnessRun(HarnessScript(), [] { ProgramExit(qra::RunExport()); }, o);
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The 2 is the number of exchange fields on each side, the report and the number.
    CabrilloLog cbr = ReadCabrillo(r.File("QQ1ABC.cbr"), 2);
    AdifFields header;
    std::vector<AdifFields> adi;
    std::string error;
    ASSERT_TRUE(ReadAdif(r.File("QQ1ABC.adi"), &header, &adi, &error)) << error;
    ASSERT_EQ((int)cbr.qsos.size(), n);
    ASSERT_EQ((int)adi.size(), n);
    // ASSERT stops at the first wrong QSO; one lost line would otherwise report a failure for
    // nearly every QSO after it.
    for (int i = 0; i < n; i++) {
        ASSERT_EQ(cbr.qsos[i].rcvdCall, calls[i]) << i;
        ASSERT_EQ(cbr.qsos[i].time, times[i]) << i;
        ASSERT_EQ(cbr.qsos[i].freq, i % 2 ? "3500" : "1800") << i;
        ASSERT_EQ(adi[i].at("CALL"), calls[i]) << i;
        ASSERT_EQ(adi[i].at("TIME_ON"), times[i]) << i;
    }
    // Every station is new: 6 points for each CW QSO and 10 QRA points, 20 for a call with "3M".
    long score = 0;
    // With 5003 QSOs, 19 calls contain "3M" (i = 123, 383 and so on up to 4803), so the score is
    // 5003 * 16 + 19 * 10 = 80238.
    for (auto& call : calls) score += 6 + (call.find("3M") != std::string::npos ? 20 : 10);
    EXPECT_EQ(cbr.tags["CLAIMED-SCORE"], std::to_string(score));
}

/* ------------------------------------------------------------ round trip */

TEST(QralogExport, TheQuitsFilesReadBackToEveryQsoOfTheLogAndTheSummarysScore) {
    HarnessOptions o;
    o.files = {{"ZOR.ini", Settings}, {"QQ1ABC.all", LogFile()}};
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        // Nothing here reads ZOR.ini, so the own call and the table's limit are set by hand before
        // the log is recovered. The quit comes last, as it writes out what the recovery has
        // loaded.
        snprintf(qra::QraStation.ownCall, sizeof qra::QraStation.ownCall, "QQ1ABC");
        qra::QraLogTable.limit = qra::LogSlots;
        qra::RecoverQraLog();
        qra::QuitSequence();
    }, o);
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    CabrilloLog cbr = ReadCabrillo(r.File("QQ1ABC.cbr"), 2);
    EXPECT_TRUE(cbr.started && cbr.ended && cbr.crlf && cbr.ascii);
    AdifFields header;
    std::vector<AdifFields> adi;
    std::string error;
    ASSERT_TRUE(ReadAdif(r.File("QQ1ABC.adi"), &header, &adi, &error)) << error;
    EXPECT_EQ(header["PROGRAMID"], "qralog");
    ASSERT_EQ(cbr.qsos.size(), (size_t)QsoCount);
    ASSERT_EQ(adi.size(), (size_t)QsoCount);
    for (int i = 0; i < QsoCount; i++) {
        const LoggedQso& q = Qsos[i];
        const CabrilloQso& c = cbr.qsos[i];
        // The record is const, so its fields are read with at(), which throws when a tag is
        // missing instead of adding an empty one.
        const AdifFields& a = adi[i];
        bool cw = q.mode[0] == 'C', low = q.band[0] == '1';
        std::string report = cw ? "599" : "59", date = CabrilloDateOf(q.date);
        // Drops the colon: "23:58" becomes "2358", the form both exports use.
        std::string time = std::string(q.time, 2) + std::string(q.time + 3, 2);
        EXPECT_EQ(c.freq, low ? "1800" : "3500") << i;
        EXPECT_EQ(c.mode, cw ? "CW" : "PH") << i;
        EXPECT_EQ(c.date, date) << i;
        EXPECT_EQ(c.time, time) << i;
        EXPECT_EQ(c.sentCall, "QQ1ABC");
        EXPECT_EQ(c.rcvdCall, q.call) << i;
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        EXPECT_EQ(c.sent, (std::vector<std::string>{report, q.sent})) << i;
        EXPECT_EQ(c.rcvd, (std::vector<std::string>{report, q.rcvd})) << i;
        EXPECT_EQ(a.at("CALL"), q.call) << i;
        EXPECT_EQ(a.at("BAND"), low ? "160m" : "80m") << i;
        EXPECT_EQ(a.at("MODE"), cw ? "CW" : "SSB") << i;
        // Takes the hyphens out of the Cabrillo date: 2026-12-31 becomes 20261231.
        EXPECT_EQ(a.at("QSO_DATE"), date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2)) << i;
        EXPECT_EQ(a.at("TIME_ON"), time) << i;
        // ADIF has one space after the report in both modes, although the log pads "59" with two.
        EXPECT_EQ(a.at("STX_STRING"), report + " " + q.sent) << i;
        EXPECT_EQ(a.at("SRX_STRING"), report + " " + q.rcvd) << i;
        EXPECT_EQ(a.count("FREQ"), 0u) << i;  // no radio gave the QSO a frequency
    }
    // Checked first, because a missing score on both sides would compare as two equal empty
    // strings below.
    EXPECT_FALSE(SummaryFinalScore(r.File("QQ1ABC.sum")).empty());
    EXPECT_EQ(cbr.tags["CLAIMED-SCORE"], SummaryFinalScore(r.File("QQ1ABC.sum")));
}

}  // namespace
