// keylog's exports of a small log: both files byte for byte, read back by the test readers against the
// log and the summary, and --export leaving every file of the contest as it was.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "keylog/core/state.h"
#include "keylog/reports/export.h"
#include "keylog/reports/quit.h"
#include "keylog/store/logfile.h"
#include "platform/program.h"
#include "tests/formats/readers.h"
#include "tests/harness/harness.h"

namespace {

/* ---------------------------------------------------------------- the log */

// One QSO of the log, with the texts the log line carries.
struct LoggedQso {
    const char *date, *band, *change, *mode, *time, *call, *sent, *rcvd, *points;
};

// Three bands in CW and SB: a "/" call and its dupe in the same tour, a call of 12 characters with a "?"
// exchange, and a QSO after midnight with the date of its own line.
const LoggedQso Qsos[] = {
    {"DEC.23.2026", "1.8", "  ", "CW", "12:01", "QQ2AAA", "1001", "2005", "2"},
    {"DEC.23.2026", "3.5", " 0", "CW", "12:05", "QQ3BBB/P", "1002", "1012", "1"},
    {"DEC.23.2026", "3.5", "  ", "CW", "12:07", "QQ3BBB/P", "1003", "1012", "-"},
    {"DEC.23.2026", "7  ", " 1", "SB", "12:20", "QQ4ABCDEFGHI", "1004", "?", "-"},
    {"DEC.24.2026", "7  ", "  ", "SB", "00:10", "QQ5CCC", "1005", "31234", "3"},
};

const char Rule[] = "___________________________________________________________________";

// A log line in the columns of the log file.
std::string LogLine(const LoggedQso& q) {
    char line[96];
    snprintf(line, sizeof line, "%-11s  %-3s  %-2s  %-2s  %-5s  %-12s %-5s  %-5s    %s\r\n", q.date, q.band, q.change,
             q.mode, q.time, q.call, q.sent, q.rcvd, q.points);
    return line;
}

// The log file: its header, the QSO lines and a closing block.
std::string LogFile(const LoggedQso* qsos, int n) {
    std::string log = "Contest: REPUBLIC OF BASHKORTOSTAN OPEN CHAMPIONSHIP\r\n"
                      "         \"KARMO TSIL (RENDA) Memorial\"\r\n"
                      "Station: QQ1ABC\r\nLOG for ALL BANDs\r\n" + std::string(Rule) + "\r\n\r\n"
                      "DATE         BAND  N  MODE UT    STN          SENT   RCVD   POINTS  \r\n" +
                      std::string(Rule) + "\r\n\r\n";
    for (int i = 0; i < n; i++) log += LogLine(qsos[i]);
    return log;
}

const int QsoCount = (int)(sizeof Qsos / sizeof Qsos[0]);
const char Settings[] = "QQ1ABC\r\n111\r\n1006\r\n13\r\n1\r\n";

// Runs keylog --export in a folder with the files.
HarnessResult RunExportIn(const std::vector<std::pair<std::string, std::string>>& files) {
    HarnessOptions o;
    o.files = files;
    return HarnessRun(HarnessScript(), [] { ProgramExit(RunExport()); }, o);
}

/* --------------------------------------------------------------- golden */

const std::vector<std::string> GoldenCabrillo = {
    "START-OF-LOG: 3.0",
    "CONTEST: REPUBLIC-OF-BASHKORTOSTAN-OPEN-CHAMPIONSHIP",
    "CALLSIGN: QQ1ABC",
    "CATEGORY-OPERATOR: SINGLE-OP",
    "CATEGORY-BAND: ALL",
    "CATEGORY-MODE: MIXED",
    "CLAIMED-SCORE: 6",
    "CREATED-BY: keylog 1.0",
    "QSO:  1800 CW 2026-12-23 1201 QQ1ABC        1001 QQ2AAA        2005",
    "QSO:  3500 CW 2026-12-23 1205 QQ1ABC        1002 QQ3BBB/P      1012",
    "QSO:  3500 CW 2026-12-23 1207 QQ1ABC        1003 QQ3BBB/P      1012",
    "QSO:  7000 PH 2026-12-23 1220 QQ1ABC        1004 QQ4ABCDEFGHI  ?",
    "QSO:  7000 PH 2026-12-24 0010 QQ1ABC        1005 QQ5CCC        31234",
    "END-OF-LOG:",
};

// The fields every record shares.
const std::string StationField = " <STATION_CALLSIGN:6>QQ1ABC";
const std::string Contest = " <CONTEST_ID:43>REPUBLIC-OF-BASHKORTOSTAN-OPEN-CHAMPIONSHIP <EOR>";

const std::vector<std::string> GoldenAdif = {
    "keylog 1.0: the QQ1ABC log in ADIF",
    "<ADIF_VER:5>3.1.4",
    "<PROGRAMID:6>keylog",
    "<PROGRAMVERSION:3>1.0",
    "<CREATED_TIMESTAMP:15>20261223 120000",
    "<EOH>",
    "<CALL:6>QQ2AAA <QSO_DATE:8>20261223 <TIME_ON:4>1201 <BAND:4>160m <MODE:2>CW" + StationField +
        " <STX_STRING:4>1001 <STX:1>1 <SRX_STRING:4>2005 <SRX:1>5" + Contest,
    "<CALL:8>QQ3BBB/P <QSO_DATE:8>20261223 <TIME_ON:4>1205 <BAND:3>80m <MODE:2>CW" + StationField +
        " <STX_STRING:4>1002 <STX:1>2 <SRX_STRING:4>1012 <SRX:2>12" + Contest,
    "<CALL:8>QQ3BBB/P <QSO_DATE:8>20261223 <TIME_ON:4>1207 <BAND:3>80m <MODE:2>CW" + StationField +
        " <STX_STRING:4>1003 <STX:1>3 <SRX_STRING:4>1012 <SRX:2>12" + Contest,
    "<CALL:12>QQ4ABCDEFGHI <QSO_DATE:8>20261223 <TIME_ON:4>1220 <BAND:3>40m <MODE:3>SSB" + StationField +
        " <STX_STRING:4>1004 <STX:1>4 <SRX_STRING:1>?" + Contest,
    "<CALL:6>QQ5CCC <QSO_DATE:8>20261224 <TIME_ON:4>0010 <BAND:3>40m <MODE:3>SSB" + StationField +
        " <STX_STRING:4>1005 <STX:1>5 <SRX_STRING:5>31234 <SRX:4>1234" + Contest,
};

TEST(KeylogExport, BothFilesOfASmallLogAreByteExact) {
    const std::string log = LogFile(Qsos, QsoCount) + Rule + "\r\n\r\nTOTAL SCORE:" + std::string(50, ' ') + "6\r\n";
    HarnessResult r = RunExportIn({{"Vel_Brod.ini", Settings}, {"QQ1ABC.all", log}});
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.File("QQ1ABC.cbr"), JoinedLines(GoldenCabrillo));
    EXPECT_EQ(r.File("QQ1ABC.adi"), JoinedLines(GoldenAdif));
    EXPECT_EQ(r.File("QQ1ABC.all"), log);  // read, never rewritten
    EXPECT_FALSE(r.Exists("QQ1ABC.bak"));
}

TEST(KeylogExport, ANoteLineWithATimeIsNoQsoAsAtAStart) {
    // Long, with a ":" after column 10 and no "SCORE", but its fields do not stand where a QSO's do.
    const std::string note = "Operator note 12:10 - the band went quiet, nothing heard for ten minutes\r\n";
    const std::string log = LogFile(Qsos, 2) + note + LogLine(Qsos[2]) + LogLine(Qsos[3]) + LogLine(Qsos[4]) + Rule +
                            "\r\n\r\nTOTAL SCORE:" + std::string(50, ' ') + "6\r\n";
    HarnessResult r = RunExportIn({{"Vel_Brod.ini", Settings}, {"QQ1ABC.all", log}});
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.File("QQ1ABC.cbr"), JoinedLines(GoldenCabrillo));
    EXPECT_EQ(r.File("QQ1ABC.adi"), JoinedLines(GoldenAdif));
}

/* ------------------------------------------------------ side file values */

TEST(KeylogExport, ASideFileValueIsTakenOnlyWhenItIsAFrequencyOfTheQsosBand) {
    // One QSO on 7 MHz per value of the side file: the Cabrillo column and ADIF's FREQ it gives.
    const struct {
        std::string value;
        const char *cabrillo, *adif;  // adif "" for no FREQ
    } cases[] = {
        {"7025000", " 7025", "7.025"},
        {"07250000", " 7250", "7.250"},          // all digits, in the band of every region
        {"18446744073709551615", " 7000", ""},   // would overflow the column
        {"99999999999", " 7000", ""},
        {"14025000", " 7000", ""},               // another band's frequency
        {"6999999", " 7000", ""},
        {std::string("70250\0" "00", 8), " 7000", ""},  // a NUL inside the number
        {"7025x", " 7000", ""},
        {"-7025000", " 7000", ""},
        {"+7025000", " 7000", ""},
        {"0x6b3c68", " 7000", ""},
        {"0", " 7000", ""},
    };
    const int n = (int)(sizeof cases / sizeof cases[0]);
    std::string log = LogFile(Qsos, 0), frq;
    for (int i = 0; i < n; i++) {
        char time[6], sent[5], key[40];
        snprintf(time, sizeof time, "12:%02d", i);
        snprintf(sent, sizeof sent, "1%03d", i + 1);
        LoggedQso q = {"DEC.23.2026", "7  ", "  ", "CW", time, "QQ2AAA", sent, "2005", "2"};
        log += LogLine(q);
        snprintf(key, sizeof key, "DEC.23 CW 7 %s %s ", time, sent);
        frq += key + cases[i].value + "\r\n";
    }
    HarnessResult r = RunExportIn({{"Vel_Brod.ini", Settings}, {"QQ1ABC.all", log}, {"QQ1ABC.frq", frq}});
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    CabrilloLog cbr = ReadCabrillo(r.File("QQ1ABC.cbr"), 1);
    AdifFields header;
    std::vector<AdifFields> adi;
    std::string error;
    ASSERT_TRUE(ReadAdif(r.File("QQ1ABC.adi"), &header, &adi, &error)) << error;
    ASSERT_EQ((int)cbr.qsos.size(), n);
    ASSERT_EQ((int)adi.size(), n);
    std::vector<std::string> lines = HarnessLines(r.File("QQ1ABC.cbr"));
    for (int i = 0; i < n; i++) {
        const std::string& line = lines[8 + i];
        EXPECT_EQ(line.substr(0, 11), std::string("QSO: ") + cases[i].cabrillo + " ") << i << " " << line;
        EXPECT_EQ(adi[i].count("FREQ"), cases[i].adif[0] ? 1u : 0u) << i;
        if (cases[i].adif[0]) {
            EXPECT_EQ(adi[i]["FREQ"], cases[i].adif) << i;
        }
        EXPECT_EQ(adi[i]["BAND"], "40m") << i;
    }
}

/* ---------------------------------------------------------- a long log */

// A made-up call for QSO i of a long log: QQ, a digit and three letters, different for every i.
std::string LongLogCall(int i) {
    char call[8] = {'Q', 'Q', (char)('0' + i % 10), (char)('A' + i / 10 % 26), (char)('A' + i / 260 % 26),
                    (char)('A' + i / 6760 % 26), 0};
    return call;
}

TEST(KeylogExport, ALogLongerThanTheQsoTableExportsEveryLineOnce) {
    // Three QSOs past the table: each is exported from its own line.
    const int n = QsoTableSlots + 3;
    std::vector<std::string> calls, times;
    std::string log = LogFile(Qsos, 0);
    for (int i = 0; i < n; i++) {
        char time[6], sent[6];
        snprintf(time, sizeof time, "%02d:%02d", i / 60 % 24, i % 60);
        snprintf(sent, sizeof sent, "1%04d", i % 10000);
        calls.push_back(LongLogCall(i));
        times.push_back(std::string(time, 2) + std::string(time + 3, 2));
        LoggedQso q = {"JAN.02.2027", i % 2 ? "3.5" : "1.8", "  ", "CW", time, calls.back().c_str(), sent, "1001", "1"};
        log += LogLine(q);
    }
    HarnessOptions o;
    o.files = {{"Vel_Brod.ini", Settings}, {"QQ1ABC.all", log}};
    o.timeoutMs = 60000;
    HarnessResult r = HarnessRun(HarnessScript(), [] { ProgramExit(RunExport()); }, o);
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    CabrilloLog cbr = ReadCabrillo(r.File("QQ1ABC.cbr"), 1);
    AdifFields header;
    std::vector<AdifFields> adi;
    std::string error;
    ASSERT_TRUE(ReadAdif(r.File("QQ1ABC.adi"), &header, &adi, &error)) << error;
    ASSERT_EQ((int)cbr.qsos.size(), n);
    ASSERT_EQ((int)adi.size(), n);
    for (int i = 0; i < n; i++) {
        ASSERT_EQ(cbr.qsos[i].rcvdCall, calls[i]) << i;
        ASSERT_EQ(cbr.qsos[i].time, times[i]) << i;
        ASSERT_EQ(cbr.qsos[i].sent, std::vector<std::string>{adi[i].at("STX_STRING")}) << i;
        ASSERT_EQ(adi[i].at("CALL"), calls[i]) << i;
        ASSERT_EQ(adi[i].at("TIME_ON"), times[i]) << i;
    }
}

/* ------------------------------------------------------------ round trip */

// The band edge in kHz and the ADIF band of a log's band text.
struct BandNames {
    const char *log, *khz, *adif;
};
const BandNames Bands[] = {{"1.8", "1800", "160m"}, {"3.5", "3500", "80m"}, {"7  ", "7000", "40m"}};

const BandNames& BandOf(const char* logBand) {
    for (auto& b : Bands)
        if (!strcmp(b.log, logBand)) return b;
    ADD_FAILURE() << "no band " << logBand;
    return Bands[0];
}

// A QSO of the log against its Cabrillo line and its ADIF record.
void ExpectSameQso(const LoggedQso& q, const CabrilloQso& c, const AdifFields& a) {
    const BandNames& band = BandOf(q.band);
    bool cw = !strcmp(q.mode, "CW");
    std::string date = CabrilloDateOf(q.date), time = std::string(q.time, 2) + std::string(q.time + 3, 2);
    EXPECT_EQ(c.freq, band.khz) << q.call;
    EXPECT_EQ(c.mode, cw ? "CW" : "PH") << q.call;
    EXPECT_EQ(c.date, date) << q.call;
    EXPECT_EQ(c.time, time) << q.call;
    EXPECT_EQ(c.sentCall, "QQ1ABC");
    EXPECT_EQ(c.rcvdCall, q.call);
    EXPECT_EQ(c.sent, std::vector<std::string>{q.sent}) << q.call;
    EXPECT_EQ(c.rcvd, std::vector<std::string>{q.rcvd}) << q.call;
    EXPECT_EQ(a.at("CALL"), q.call);
    EXPECT_EQ(a.at("BAND"), band.adif) << q.call;
    EXPECT_EQ(a.at("MODE"), cw ? "CW" : "SSB") << q.call;
    EXPECT_EQ(a.at("QSO_DATE"), date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2)) << q.call;
    EXPECT_EQ(a.at("TIME_ON"), time) << q.call;
    EXPECT_EQ(a.at("STATION_CALLSIGN"), "QQ1ABC");
    EXPECT_EQ(a.at("STX_STRING"), q.sent) << q.call;
    EXPECT_EQ(a.at("SRX_STRING"), q.rcvd) << q.call;
    EXPECT_EQ(a.at("CONTEST_ID"), "REPUBLIC-OF-BASHKORTOSTAN-OPEN-CHAMPIONSHIP");
    EXPECT_EQ(a.count("FREQ"), 0u) << q.call;  // no radio gave the QSO a frequency
}

// The files of a quit read back: every QSO once, in order, and the summary's score claimed.
void ExpectRoundTrip(const HarnessResult& r, const LoggedQso* qsos, int n) {
    CabrilloLog cbr = ReadCabrillo(r.File("QQ1ABC.cbr"), 1);
    EXPECT_TRUE(cbr.started && cbr.ended && cbr.crlf && cbr.ascii);
    AdifFields header;
    std::vector<AdifFields> adi;
    std::string error;
    ASSERT_TRUE(ReadAdif(r.File("QQ1ABC.adi"), &header, &adi, &error)) << error;
    EXPECT_EQ(header["ADIF_VER"], "3.1.4");
    EXPECT_EQ(header["PROGRAMID"], "keylog");
    ASSERT_EQ((int)cbr.qsos.size(), n);
    ASSERT_EQ((int)adi.size(), n);
    for (int i = 0; i < n; i++) ExpectSameQso(qsos[i], cbr.qsos[i], adi[i]);
    EXPECT_FALSE(SummaryFinalScore(r.File("QQ1ABC.sum")).empty());
    EXPECT_EQ(cbr.tags["CLAIMED-SCORE"], SummaryFinalScore(r.File("QQ1ABC.sum")));
}

// Starts on the log as a start does, then quits without band files.
void StartAndQuit() {
    snprintf(Station.ownCall, sizeof Station.ownCall, "QQ1ABC");
    QsoTable.limit = QsoTableSlots;
    RecoverLog();
    QuitSequence();
}

TEST(KeylogExport, TheQuitsFilesReadBackToEveryQsoOfTheLogAndTheSummarysScore) {
    HarnessOptions o;
    o.files = {{"Vel_Brod.ini", Settings}, {"QQ1ABC.all", LogFile(Qsos, QsoCount)}};
    HarnessResult r = HarnessRun(HarnessScript().Key('N'), StartAndQuit, o);
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ExpectRoundTrip(r, Qsos, QsoCount);
    EXPECT_EQ(ReadCabrillo(r.File("QQ1ABC.cbr"), 1).tags["CLAIMED-SCORE"], "6");
}

// A WRITELOG log typed in afterwards: the dates typed for its QSOs, across New Year, each kept.
const LoggedQso TypedQsos[] = {
    {"FEB.27.2025", "14 ", "  ", "CW", "23:58", "QQ6DDD", "2001", "1001", "1"},
    {"DEC.31.2025", "21 ", " 0", "CW", "23:59", "QQ7EEE", "2002", "4017", "4"},
    {"JAN.01.2026", "28 ", " 1", "SB", "00:01", "QQ8FFF", "2003", "2002", "2"},
};

TEST(KeylogExport, AWritelogLogKeepsTheDateAndYearOfEachLine) {
    HarnessOptions o;
    o.files = {{"Vel_Brod.ini", "QQ1ABC\r\n632\r\n2004\r\n13\r\n1\r\n"}, {"QQ1ABC.all", LogFile(TypedQsos, 3)}};
    HarnessResult r = HarnessRun(HarnessScript().Key('N'), StartAndQuit, o);
    ASSERT_EQ(r.end, EndExited) << r.err;
    const BandNames more[] = {{"14 ", "14000", "20m"}, {"21 ", "21000", "15m"}, {"28 ", "28000", "10m"}};
    CabrilloLog cbr = ReadCabrillo(r.File("QQ1ABC.cbr"), 1);
    ASSERT_EQ(cbr.qsos.size(), 3u);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(cbr.qsos[i].date, CabrilloDateOf(TypedQsos[i].date)) << i;
        EXPECT_EQ(cbr.qsos[i].freq, more[i].khz) << i;
    }
    EXPECT_EQ(cbr.tags["CLAIMED-SCORE"], SummaryFinalScore(r.File("QQ1ABC.sum")));
}

/* ------------------------------------------------------------- --export */

TEST(KeylogExport, AMissingOrUnreadableLogIsOneLineAndCodeTwo) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        const char* err;
    } cases[] = {
        {"no log", {{"Vel_Brod.ini", Settings}}, "keylog: cannot read the log QQ1ABC.all (No such file or directory)\n"},
        {"no settings", {}, "keylog: no log to export: Vel_Brod.ini names no own call\n"},
    };
    for (auto& c : cases) {
        HarnessResult r = RunExportIn(c.files);
        ASSERT_EQ(r.end, EndExited) << c.name << r.err;
        EXPECT_EQ(r.exitCode, 2) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_FALSE(r.Exists("QQ1ABC.cbr")) << c.name;
        EXPECT_FALSE(r.Exists("QQ1ABC.adi")) << c.name;
    }
}

TEST(KeylogExport, WithoutTheLogAnOlderBackupIsNotExportedAndStaysWhereItIs) {
    // A start without the log begins a new contest: the backup of an older run is not this contest.
    const std::string log = LogFile(Qsos, 2);
    HarnessResult r = RunExportIn({{"Vel_Brod.ini", Settings}, {"QQ1ABC.bak", log}});
    ASSERT_EQ(r.end, EndExited) << r.err;
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.err, "keylog: cannot read the log QQ1ABC.all (No such file or directory)\n");
    EXPECT_FALSE(r.Exists("QQ1ABC.cbr"));
    EXPECT_EQ(r.File("QQ1ABC.bak"), log);
    EXPECT_FALSE(r.Exists("QQ1ABC.all"));
}

}  // namespace
