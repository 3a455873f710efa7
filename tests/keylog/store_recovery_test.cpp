// Recovery of the previous run's log at start: the same totals after a restart, the backup,
// interruptions at any point, the QSO limit, and old logs with bad bytes.
#include <gtest/gtest.h>
#include <unistd.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "keylog/core/logging.h"
#include "keylog/core/state.h"
#include "keylog/core/tables.h"
#include "keylog/store/logfile.h"
#include "keylog/store/station.h"
#include "tests/harness/harness.h"

namespace {

/* ------------------------------------------------------------ child side */

// One QSO of the first run: band, time, call, received as typed.
struct RunQso {
    int band;
    const char* time;
    const char* call;
    const char* rcvd;
};

// Ten QSOs over three tours and four bands, with duplicates, a "?" and a category 0.
const RunQso FirstRun[] = {
    {1, "12:58", "QQ2AAA", "5"},   {1, "12:59", "QQ2BBB", "25"},  {2, "13:00", "QQ2AAA", "215"},
    {2, "13:05", "QQ2AAA", "2123"}, {2, "13:16", "QQ2AAA", "3"},   {3, "13:20", "QQ2CCC", "?"},
    {3, "13:21", "QQ2CCC", "0"},   {6, "13:47", "QQ3DDD/P", "4"}, {6, "14:02", "QQ2BBB", "1"},
    {4, "14:03", "QQ2EEE", "9"},
};
const int FirstRunCount = sizeof FirstRun / sizeof FirstRun[0];

// Everything recovery rebuilds, as text: totals, tours, the worked table, the exchange state, the tour clock.
std::string StateText() {
    std::string out;
    char line[96];
    snprintf(line, sizeof line, "grand %u %u\n", Score.grand.qsos, Score.grand.points);
    out += line;
    for (int b = 1; b <= BandCount; b++) {
        snprintf(line, sizeof line, "band %d %u %u\n", b, Score.band[b].qsos, Score.band[b].points);
        out += line;
    }
    for (int t = 1; t <= TourMax; t++) {
        snprintf(line, sizeof line, "tour %d %u %u\n", t, Score.tour[t].qsos, Score.tour[t].points);
        out += line;
    }
    for (int i = 1; i <= Worked.count; i++) out += std::string("worked ") + Worked.entries[i].text + "\n";
    snprintf(line, sizeof line, "current %d kept %d missing %d band %d\n", Tour.current, QsoTable.count,
             QsoTable.missing, Station.band);
    out += line;
    snprintf(line, sizeof line, "sent '%s' category %c last '%s' clock %d:%d\n", Texts.sentText, Station.category,
             Station.lastCall, Tour.lastHour, Tour.lastMinute);
    out += line;
    return out;
}

// Logs one QSO the way the running program does: the tour clock, the entry, the sent number, LogQso.
void LogLive(const RunQso& q) {
    int hh = (q.time[0] - '0') * 10 + (q.time[1] - '0'), mm = (q.time[3] - '0') * 10 + (q.time[4] - '0');
    if (hh != Tour.lastHour || OtherQuarter(mm, Tour.lastMinute)) StartNewTour(false);
    Tour.lastHour = hh;
    Tour.lastMinute = mm;
    snprintf(Texts.hourText, sizeof Texts.hourText, "%.2s", q.time);
    snprintf(Texts.minuteText, sizeof Texts.minuteText, "%.2s", q.time + 3);
    Station.band = q.band;
    snprintf(Entry.call, sizeof Entry.call, "%s", q.call);
    snprintf(Entry.rcvd, sizeof Entry.rcvd, "%s", q.rcvd);
    Station.sentSerial++;
    MakeSentText(Station.category, Station.sentSerial, Texts.sentText);
    snprintf(Station.lastCall, sizeof Station.lastCall, "%s", Entry.call);
    PadText(Texts.sentText, 5, Texts.sentText);
    LogQso();
}

// Station QQ1ABC in CW operating, at the start of a run.
void StationQq1abc() {
    snprintf(Station.ownCall, sizeof Station.ownCall, "QQ1ABC");
    Station.modeCode = 1;
    Station.isOperating = true;
    snprintf(Texts.dateText, sizeof Texts.dateText, "DEC.23");
    snprintf(Texts.yearText, sizeof Texts.yearText, "2026");
}

// A first run: no old log, then the ten QSOs; its state goes to standard error.
void FirstRunBody() {
    StationQq1abc();
    RecoverLog();
    Station.sentSerial = 0;
    for (auto& q : FirstRun) LogLive(q);
    fprintf(stderr, "%sserial %d\n", StateText().c_str(), Station.sentSerial);
}

// A start that recovers the old log and shows what it rebuilt.
void RecoverBody() {
    StationQq1abc();
    RecoverLog();
    fprintf(stderr, "%s", StateText().c_str());
}

/* ----------------------------------------------------------- parent side */

// The log file the first run leaves (made once).
const std::string& FirstRunLog() {
    static std::string log;
    if (log.empty()) {
        HarnessResult r = HarnessRun(HarnessScript().Key(13), FirstRunBody);
        EXPECT_EQ(r.end, EndReturned) << r.err;
        log = r.File("QQ1ABC.all");
    }
    return log;
}

// The QSOs of a log file as "time call" texts (columns 27-45 of each QSO line).
std::vector<std::string> QsosOf(const std::string& log) {
    std::vector<std::string> out;
    for (auto& l : HarnessLines(log))
        if (l.size() > 55 && l.find("SCORE") == std::string::npos && l.find(':') != std::string::npos &&
            l.find(':') > 10)
            out.push_back(l.substr(26, 19));
    return out;
}

// The value after a label in a state text ("grand 10 14" gives 10 for "grand").
int Field(const std::string& state, const std::string& label) {
    size_t at = state.find(label + " ");
    return at == std::string::npos ? -1 : atoi(state.c_str() + at + label.size() + 1);
}

TEST(StoreRecovery, ARestartRebuildsEverythingTheRunHad) {
    HarnessResult first = HarnessRun(HarnessScript().Key(13), FirstRunBody);
    ASSERT_EQ(first.end, EndReturned) << first.err;
    const std::string firstLog = first.File("QQ1ABC.all");
    HarnessOptions again;
    again.dir = first.dir;
    HarnessResult second = HarnessRun(HarnessScript().Key(13).Key(13), [] {
        RecoverBody();
        ChooseCategory();
        AskSentNumber();
        fprintf(stderr, "serial %d\n", Station.sentSerial);
    }, again);
    ASSERT_EQ(second.end, EndReturned) << second.err;
    // Totals, tours, worked table, last call, sent text, category, tour clock: all as the first run left them.
    EXPECT_EQ(second.err, first.err);
    EXPECT_EQ(Field(second.err, "grand"), FirstRunCount);
    EXPECT_EQ(Field(second.err, "current"), 5);
    EXPECT_NE(second.err.find("last 'QQ2EEE' clock 14:3"), std::string::npos) << second.err;
    // The sent-number prompt proposes the number after the last QSO's.
    EXPECT_EQ(second.screen.Text(46, 14, 4), "1011");
    // The backup is the first run's log; the new log holds the same QSO lines with the same points.
    EXPECT_EQ(second.File("QQ1ABC.bak"), firstLog);
    std::vector<std::string> before = HarnessLines(firstLog), after = HarnessLines(second.File("QQ1ABC.all"));
    ASSERT_EQ(before.size(), 9u + FirstRunCount);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); i++) {
        if (i >= 9) {
            before[i].replace(18, 2, "  ");  // the replay numbers band changes from its own start
            after[i].replace(18, 2, "  ");
        }
        EXPECT_EQ(after[i], before[i]) << i;
    }
}

TEST(StoreRecovery, NoOldLogGivesAHeaderOnlyLogAndTwoStartsKeepBothHeaderOnly) {
    const std::string header =
        "Contest: REPUBLIC OF BASHKORTOSTAN OPEN CHAMPIONSHIP\r\n"
        "         \"KARMO TSIL (RENDA) Memorial\"\r\n"
        "Station: QQ1ABC/P\r\n"
        "LOG for ALL BANDs\r\n" +
        std::string(67, '_') + "\r\n\r\n" +
        "DATE         BAND  N  MODE UT    STN          SENT   RCVD   POINTS  \r\n" + std::string(67, '_') +
        "\r\n\r\n";
    auto body = [] {
        snprintf(Station.ownCall, sizeof Station.ownCall, "QQ1ABC/P");
        RecoverLog();
        fprintf(stderr, "%s", StateText().c_str());
    };
    HarnessResult first = HarnessRun(HarnessScript().Key(13), body);
    ASSERT_EQ(first.end, EndReturned) << first.err;
    EXPECT_EQ(first.screen.Text(38, 14, 40), "QQ1ABC/P log is not found. OK?          ");
    EXPECT_EQ(first.File("QQ1ABC-P.all"), header);
    EXPECT_FALSE(first.Exists("QQ1ABC-P.bak"));
    EXPECT_NE(first.err.find("sent '1000' category 1"), std::string::npos) << first.err;
    EXPECT_NE(first.err.find("clock 13:0"), std::string::npos) << first.err;
    HarnessOptions again;
    again.dir = first.dir;
    HarnessResult second = HarnessRun(HarnessScript(), body, again);
    ASSERT_EQ(second.end, EndReturned) << second.err;
    EXPECT_EQ(second.File("QQ1ABC-P.all"), header);
    EXPECT_EQ(second.File("QQ1ABC-P.bak"), header);
}

TEST(StoreRecovery, AMissingLogIsRecoveredFromTheBackup) {
    HarnessOptions o;
    o.files = {{"QQ1ABC.bak", FirstRunLog()}};
    HarnessResult r = HarnessRun(HarnessScript(), RecoverBody, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(Field(r.err, "grand"), FirstRunCount);
    EXPECT_EQ(r.File("QQ1ABC.bak"), FirstRunLog());
    EXPECT_EQ(QsosOf(r.File("QQ1ABC.all")), QsosOf(FirstRunLog()));
}

TEST(StoreRecovery, TheClosingBlockOfAFinishedLogIsNoQso) {
    HarnessOptions o;
    o.files = {{"QQ1ABC.all", FirstRunLog() + std::string(67, '_') + "\r\n" +
                                  "TOTAL SCORE:   10 QSOs   14 POINTS ........ 12:00 ..... QQ1ABC  14\r\n"}};
    HarnessResult r = HarnessRun(HarnessScript(), RecoverBody, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(Field(r.err, "grand"), FirstRunCount);
}

TEST(StoreRecovery, ALogThatCannotBecomeTheBackupChangesNothing) {
    // A directory holding a file stands where the backup would go: the rename fails.
    std::string dir = HarnessTempDir();
    ASSERT_EQ(mkdir((dir + "/QQ1ABC.bak").c_str(), 0755), 0);
    HarnessWriteFile(dir + "/QQ1ABC.bak/x", "x");
    HarnessOptions o;
    o.dir = dir;
    o.files = {{"QQ1ABC.all", FirstRunLog()}};
    HarnessResult r = HarnessRun(HarnessScript().Key(13), RecoverBody, o);
    ASSERT_EQ(r.end, EndExited);
    EXPECT_EQ(r.exitCode, 2);  // the contest did not start: no orderly end
    EXPECT_NE(r.err.find("Runtime error "), std::string::npos) << r.err;
    EXPECT_GE(r.endUs, 3000000u);
    EXPECT_EQ(r.File("QQ1ABC.all"), FirstRunLog());
    EXPECT_EQ(r.keysLeft, 1u);  // no key was read
}

TEST(StoreRecovery, QsosBeyondTheLimitStayOnDiskAndBlockTheRewrite) {
    const struct {
        int limit;
        int kept;
    } cases[] = {{0, 0}, {3, 3}};
    for (auto& c : cases) {
        HarnessOptions o;
        o.files = {{"QQ1ABC.all", FirstRunLog()}};
        static int limit;
        limit = c.limit;
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            QsoTable.limit = limit;
            RecoverBody();
            int hour, minute;
            fprintf(stderr, "rewrite %d\n", RewriteLog(&hour, &minute));
        }, o);
        ASSERT_EQ(r.end, EndReturned) << r.err;
        EXPECT_EQ(Field(r.err, "grand"), FirstRunCount) << c.limit;
        EXPECT_EQ(Field(r.err, "kept"), c.kept) << c.limit;
        EXPECT_EQ(Field(r.err, "missing"), FirstRunCount - c.kept) << c.limit;
        EXPECT_EQ(Field(r.err, "rewrite"), 0) << c.limit;
        EXPECT_EQ(QsosOf(r.File("QQ1ABC.all")), QsosOf(FirstRunLog())) << c.limit;
        // The tour clock and the last call come from the last QSO read back, kept in memory or not.
        EXPECT_NE(r.err.find("last 'QQ2EEE' clock 14:3"), std::string::npos) << r.err;
    }
}

/* -------------------------------------------------------- interruptions */

// What a run does after the recovery before it is killed.
enum KillPhase { KillInRecovery, KillInRewrite, KillInAppend };
int Phase;

// The body of a run that may be killed: the recovery, then a deletion with its rewrite, or one more QSO.
void KillBody() {
    StationQq1abc();
    RecoverLog();
    if (Phase == KillInRewrite) {
        QsoTableDropLast();
        int hour, minute;
        RewriteLog(&hour, &minute);
    } else if (Phase == KillInAppend) {
        Station.sentSerial = 10;
        LogLive({5, "14:05", "QQ2FFF", "3"});
    }
}

TEST(StoreRecovery, AKillAtAnyPointLosesNoQso) {
    const std::vector<std::string> logged = QsosOf(FirstRunLog());
    ASSERT_EQ((int)logged.size(), FirstRunCount);
    for (int phase : {KillInRecovery, KillInRewrite, KillInAppend}) {
        Phase = phase;
        bool finished = false;
        int kills = 0;
        for (int k = 0; !finished && k < 400; k++) {
            HarnessOptions o;
            o.files = {{"QQ1ABC.all", FirstRunLog()}};
            o.faults.opsBeforeKill = k;
            HarnessResult r = HarnessRun(HarnessScript(), KillBody, o);
            finished = r.end != EndCrashed;
            if (!finished) {
                ASSERT_EQ(r.signal, 9) << phase << " " << k;
                kills++;
            }
            HarnessOptions next;
            next.dir = r.dir;
            HarnessResult n = HarnessRun(HarnessScript(), RecoverBody, next);
            ASSERT_EQ(n.end, EndReturned) << phase << " " << k << n.err;
            std::vector<std::string> found = QsosOf(n.File("QQ1ABC.all"));
            std::set<std::string> have(found.begin(), found.end());
            // Every QSO logged before the kill is back (a deleted one may or may not be), none twice.
            for (size_t i = 0; i < logged.size(); i++) {
                bool mayBeGone = phase == KillInRewrite && i + 1 == logged.size();
                if (!mayBeGone) {
                    EXPECT_TRUE(have.count(logged[i])) << phase << " " << k << " " << logged[i];
                }
            }
            EXPECT_EQ(have.size(), found.size()) << phase << " " << k;
            EXPECT_EQ(Field(n.err, "grand"), (int)found.size()) << phase << " " << k;
            if (finished) {
                size_t expected = logged.size() + (phase == KillInAppend) - (phase == KillInRewrite);
                EXPECT_EQ(found.size(), expected) << phase;
            }
        }
        EXPECT_TRUE(finished) << phase;
        EXPECT_GT(kills, FirstRunCount) << phase;  // a kill point at least at every line written
    }
}

/* ------------------------------------------------------------- bad bytes */

TEST(StoreRecovery, OldLogsWithBadBytesAreReadWithoutHarm) {
    const std::string log = FirstRunLog();
    std::vector<std::string> lines = HarnessLines(log);
    std::string lfOnly, noFinalEnd = log.substr(0, log.size() - 2);
    for (auto& l : lines) lfOnly += l + "\n";
    std::string nulTail = log + std::string(4096, '\0');
    std::string nulInLine = log;
    nulInLine[nulInLine.size() - 3] = '\0';  // in the last line's points column
    std::string longLine = lines[9] + std::string(5000, 'X') + "\r\n" + std::string(100000, 'Y') + "\r\n";
    std::string strange = lines[9];
    strange.replace(33, 6, "Q\x01\x1b\xe9\xff""Z");
    const struct {
        const char* name;
        std::string bytes;
        int qsos;
    } cases[] = {
        {"empty", "", 0},
        {"LF only", lfOnly, FirstRunCount},
        {"no final line end", noFinalEnd, FirstRunCount},
        {"NUL tail after a power cut", nulTail, FirstRunCount},
        {"NUL in a line", nulInLine, FirstRunCount},
        {"over-long lines", longLine, 1},
        {"control and high bytes", strange + "\r\n", 1},
        {"header only", std::string(log, 0, log.find("\r\n", log.find("POINTS")) + 2), 0},
    };
    for (auto& c : cases) {
        HarnessOptions o;
        o.files = {{"QQ1ABC.all", c.bytes}};
        HarnessResult r = HarnessRun(HarnessScript(), RecoverBody, o);
        ASSERT_EQ(r.end, EndReturned) << c.name << r.err;
        EXPECT_EQ(Field(r.err, "grand"), c.qsos) << c.name;
        EXPECT_EQ((int)QsosOf(r.File("QQ1ABC.all")).size(), c.qsos) << c.name;
        // What was read back reads back the same again.
        HarnessOptions again;
        again.dir = r.dir;
        HarnessResult r2 = HarnessRun(HarnessScript(), RecoverBody, again);
        EXPECT_EQ(r2.err, r.err) << c.name;
    }
}

TEST(StoreRecovery, TabsSeparateFieldsAndOnlyLinesShapedLikeAQsoAreRead) {
    // A hand-edited old log: a tab or another control byte between fields separates them as a space
    // does; a line is read back only when a band stands where the band stands and a time where the time
    // stands, so a long comment holding a ":" is no QSO. Each line alone, and the QSO line it gives or "".
    const std::string line = "DEC.23.2026  3.5   0  CW  12:05  QQ2XYZ       1001   2005     2";
    auto with = [&line](const char* from, const char* to) {
        std::string l = line;
        l.replace(l.find(from), strlen(from), to);
        return l;
    };
    const std::string qso = "DEC.23.2026  3.5      CW  12:05  QQ2XYZ       1001   2005     2";
    std::string nul = with("12:05  ", "12:05\x01 ");
    nul[nul.find('\x01')] = 0;
    const struct {
        const char* what;
        std::string line;
        std::string written;
    } cases[] = {
        {"the line as written", line, qso},
        {"a tab between time and call", with("12:05  ", "12:05\t\t"), qso},
        {"tabs between all fields", with("  3.5   0  CW  12:05  ", "\t3.5\t0\tCW\t12:05\t"), qso},
        {"a 127, an escape and other control bytes as separators",
         with("  3.5   0  CW  12:05  ", "\x7f" "3.5 \x1b" "0\x01 CW\x02 12:05 \x03"), qso},
        {"a NUL as a separator", nul, qso},
        {"a comment holding times",
         "Operated from home 12:00 to 14:00 UTC on 3.5 and 7, all QSOs checked twice by hand", ""},
        {"a note in front of its colon",
         "Operators: QQ1ABC and QQ1DEF, a dipole at 15 m, log typed in by hand later", ""},
        {"a band that is no band", with(" 3.5", "  50"), ""},
        {"a one-digit minute, as an editor of an earlier run may have kept it", with("12:05", "12:5 "),
         "DEC.23.2026  3.5      CW  12:5   QQ2XYZ       1001   2005     2"},
        {"a time that is no time", with("12:05", "12:0x"), ""},
        {"a time pushed out of its place", with("CW  12:05", "CW x 12:05"), ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        HarnessOptions o;
        o.files = {{"QQ1ABC.all", c.line + "\r\n"}};
        HarnessResult r = HarnessRun(HarnessScript(), RecoverBody, o);
        ASSERT_EQ(r.end, EndReturned) << r.err;
        EXPECT_EQ(Field(r.err, "grand"), c.written.empty() ? 0 : 1) << r.err;
        std::vector<std::string> lines = HarnessLines(r.File("QQ1ABC.all"));
        ASSERT_EQ(lines.size(), c.written.empty() ? 9u : 10u);
        if (!c.written.empty()) {
            EXPECT_EQ(lines[9], c.written);
        }
    }
}

TEST(StoreRecovery, AnOldLogThatCannotBeReadIsNeverReplaced) {
    // A log or backup without read permission stops the start with the I/O report; begun anew, the
    // log would go over the old one (or, at the next start, over the backup).
    const struct {
        const char* name;
        const char* file;
    } cases[] = {{"the log", "QQ1ABC.all"}, {"the backup, the log gone", "QQ1ABC.bak"}};
    for (auto& c : cases) {
        static const char* file;
        file = c.file;
        HarnessOptions o;
        o.files = {{c.file, FirstRunLog()}};
        HarnessResult r = HarnessRun(HarnessScript().Key(13), [] {
            // Permissions bind only a user other than root: the run takes one when it is root.
            chmod(".", 0777);
            chmod(file, 0);
            if (geteuid() == 0 && (setegid(65534) != 0 || seteuid(65534) != 0)) abort();
            RecoverBody();
        }, o);
        ASSERT_EQ(r.end, EndExited) << c.name;
        EXPECT_EQ(r.exitCode, 2) << c.name;
        EXPECT_NE(r.err.find(std::string("Runtime error 13 ") + c.file), std::string::npos) << c.name << r.err;
        chmod((r.dir + "/" + c.file).c_str(), 0644);
        EXPECT_EQ(r.File(c.file), FirstRunLog()) << c.name;
    }
}

TEST(StoreRecovery, ADirectoryInPlaceOfTheLogStopsWithTheIoReport) {
    std::string dir = HarnessTempDir();
    ASSERT_EQ(mkdir((dir + "/QQ1ABC.all").c_str(), 0755), 0);
    HarnessOptions o;
    o.dir = dir;
    HarnessResult r = HarnessRun(HarnessScript().Key(13), RecoverBody, o);
    ASSERT_EQ(r.end, EndExited);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Runtime error"), std::string::npos) << r.err;
}

}  // namespace
