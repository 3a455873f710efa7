// Recovery of the previous run's log at start: the same counters after a restart, the backup,
// interruptions at any point, QSOs beyond the memory limit, and old logs with bad bytes.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "qralog/core/clock.h"
#include "qralog/core/record.h"
#include "qralog/core/state.h"
#include "qralog/files/editor.h"
#include "qralog/files/quit.h"
#include "qralog/files/recovery.h"
#include "qralog/files/startup.h"
#include "tests/qralog/support.h"

using namespace qra;

/* ------------------------------------------------ shared by the files tests */

namespace filestest {

// Everything the log rebuilds, as text: totals, tours, worked table, the QSOs in memory, the tour clock.
std::string StateText() {
    std::string out;
    char line[128];
    snprintf(line, sizeof line, "grand %u %u %u\n", QraGrandTotals.qsos, QraGrandTotals.qsoPoints,
             QraGrandTotals.qraPoints);
    out += line;
    for (int b = 1; b <= BandCount; b++) {
        snprintf(line, sizeof line, "band %d %u %u %u\n", b, QraBandTotals[b].qsos, QraBandTotals[b].qsoPoints,
                 QraBandTotals[b].qraPoints);
        out += line;
    }
    for (int t = 1; t <= TourMax; t++) {
        snprintf(line, sizeof line, "tour %d %u %u\n", t, QraTourTotals[t].qsos, QraTourTotals[t].points);
        out += line;
    }
    for (int i = 1; i <= QraWorkedTable.count; i++) out += std::string("worked ") + QraWorkedTable.entries[i].text + "\n";
    for (int i = 1; i <= QraLogTable.count; i++) out += std::string("entry ") + QraLogTable.entries[i]->text + "\n";
    snprintf(line, sizeof line, "current %d kept %d missing %d clock %d:%d\n", QraTour.current, QraLogTable.count,
             QraLogTable.missing, QraTour.lastHour, QraTour.lastMinute);
    out += line;
    return out;
}

// Station QQ1ABC on band 1 in CW with a cleared screen, as before the own-call prompt.
void Station() {
    ScreenInit();
    ResetScreen();
    snprintf(QraStation.ownCall, sizeof QraStation.ownCall, "QQ1ABC");
    QraStation.band = 1;
    QraStation.mode = ModeCw;
    snprintf(QraStation.sentText, sizeof QraStation.sentText, "001");
    snprintf(QraRecovery.savedSent, sizeof QraRecovery.savedSent, "001");
    ReadQraDate();
}

// A start that recovers the old log and shows what it rebuilt on standard error.
void RecoverBody() {
    Station();
    RecoverQraLog();
    fprintf(stderr, "%ssent %s\n", StateText().c_str(), QraStation.sentText);
}

// The QSO lines of a log file as "band mode time call" texts (columns 14-41).
std::vector<std::string> QsosOf(const std::string& log) {
    std::vector<std::string> out;
    for (auto& l : HarnessLines(log))
        if (l.size() > 55 && l.find("SCORE") == std::string::npos && l.find(':') != std::string::npos)
            out.push_back(l.substr(13, 28));
    return out;
}

// The number after a label in a state text ("grand 12 54 60" gives 12 for "grand"), -1 when missing.
int Field(const std::string& state, const std::string& label) {
    size_t at = state.find(label + " ");
    return at == std::string::npos ? -1 : atoi(state.c_str() + at + label.size() + 1);
}

// One QSO of the first run: minutes after 12:00, band, mode, call and received as typed.
struct RunQso {
    int minute;
    int band;
    int mode;
    const char* call;
    const char* rcvd;
};

// Twelve QSOs over five tours on both bands: duplicates, a "3M" call, two calls that share their
// first 8 characters, an exchange with "/" and a "?".
const RunQso FirstRun[] = {
    {0, 1, ModeCw, "QQ2AAA", "5"},       {1, 1, ModeCw, "QQ2BBB", "25"},      {2, 1, ModeCw, "QQ2AAA", "215"},
    {3, 2, ModeCw, "QQ2AAA", "12/4"},    {5, 2, ModeSb, "QQ3MXY", "?"},       {14, 2, ModeSb, "QQ2AAA", "7"},
    {16, 2, ModeCw, "QQ2AAA", "8"},      {31, 1, ModeCw, "QQ2CCCCCDD", "10"}, {32, 1, ModeCw, "QQ2CCCCCEE", "11"},
    {47, 1, ModeCw, "QQ4DDD", "1"},      {62, 2, ModeCw, "QQ2BBB", "3"},      {63, 2, ModeSb, "QQ5EEE", "041"},
};
const int FirstRunCount = sizeof FirstRun / sizeof FirstRun[0];

// Logs one QSO of a run at its minute, as the running program does.
void LogAt(const RunQso& q) {
    ClockWaitUntil((uint64_t)q.minute * 60000);
    QraStation.band = q.band;
    QraStation.mode = q.mode;
    QralogLogDirect(q.call, q.rcvd);
}

// A first run: no old log (one key for its message), then the twelve QSOs; the state goes to standard error.
void FirstRunBody() {
    Station();
    RecoverQraLog();
    QraStation.sentNumber = 0;
    for (auto& q : FirstRun) LogAt(q);
    fprintf(stderr, "%s", StateText().c_str());
}

// The script of a first run: one key for the "not found" message, then time for its hour of QSOs.
HarnessScript FirstRunKeys() { return HarnessScript().Key(13).Idle(3 * 3600 * 1000); }

// The log file the first run leaves (made once).
const std::string& FirstRunLog() {
    static std::string log;
    if (log.empty()) {
        HarnessResult r = HarnessRun(FirstRunKeys(), FirstRunBody);
        EXPECT_EQ(r.end, EndReturned) << r.err;
        log = r.File("QQ1ABC.all");
    }
    return log;
}

}  // namespace filestest

namespace {

using namespace filestest;

/* ----------------------------------------------------------- restarting */

TEST(FilesRecovery, ARestartRebuildsEverythingTheRunHad) {
    HarnessResult first = HarnessRun(FirstRunKeys(), FirstRunBody);
    ASSERT_EQ(first.end, EndReturned) << first.err;
    const std::string firstLog = first.File("QQ1ABC.all");
    HarnessOptions again;
    again.dir = first.dir;
    HarnessResult second = HarnessRun(HarnessScript(), [] {
        Station();
        RecoverQraLog();
        fprintf(stderr, "%s", StateText().c_str());
    }, again);
    ASSERT_EQ(second.end, EndReturned) << second.err;
    // Totals, tours, worked table, the QSOs in memory and the tour clock: all as the first run left them.
    EXPECT_EQ(second.err, first.err);
    // Worked by hand: 12 QSOs; QSO points 6+6+0+6+3+0+6+6+0+6+6+3 = 48; QRA points of the six stations
    // QQ2AAA, QQ2BBB, QQ3MXY ("3M": 20), QQ2CCCCC, QQ4DDD and QQ5EEE: 10+10+20+10+10+10 = 70.
    EXPECT_NE(first.err.find("grand 12 48 70\n"), std::string::npos) << first.err;
    EXPECT_NE(first.err.find("current 5 kept 12 missing 0 clock 13:3\n"), std::string::npos) << first.err;
    // The backup is the first run's log; the new log holds the same lines.
    EXPECT_EQ(second.File("QQ1ABC.bak"), firstLog);
    EXPECT_EQ(second.File("QQ1ABC.all"), firstLog);
    std::vector<std::string> lines = HarnessLines(firstLog);
    ASSERT_EQ(lines.size(), 9u + FirstRunCount);
    EXPECT_EQ(lines[9 + 2], "DEC.23.2026  1.8  CW  12:02  QQ2AAA       599 003 599 215        -");
    EXPECT_EQ(lines[9 + 4], "DEC.23.2026  3.5  SB  12:05  QQ3MXY       59  005 59  ?          3");
}

TEST(FilesRecovery, TheSentNumberFollowsTheLastQsoAndOtherwiseTheSettings) {
    // The last QSO of the first run was sent 012: the next run proposes 013 in the prompt.
    HarnessOptions o;
    o.files = {{"QQ1ABC.all", FirstRunLog()}};
    HarnessResult r = HarnessRun(HarnessScript().Key(13), [] {
        Station();
        snprintf(QraRecovery.savedSent, sizeof QraRecovery.savedSent, "077");
        RecoverQraLog();
        AskSentNumber();
        fprintf(stderr, "number %u\n", QraStation.sentNumber);
    }, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.screen.Text(45, 14, 5), " 013 ");
    EXPECT_NE(r.err.find("number 13\n"), std::string::npos) << r.err;

    // Without an old log, or when the last QSO's sent number is no number, the settings' text stays.
    const struct {
        const char* name;
        std::string log;
        const char* sent;
    } cases[] = {
        {"no log", "", "077"},
        {"sent 041", QralogLine("1.8", "CW", "12:00", "QQ2AAA", "041", "005", '6'), "042"},
        {"sent 999", QralogLine("1.8", "CW", "12:00", "QQ2AAA", "999", "005", '6'), "100"},
        {"sent 0?1", QralogLine("1.8", "CW", "12:00", "QQ2AAA", "0?1", "005", '6'), "077"},
    };
    for (auto& c : cases) {
        HarnessOptions oc;
        if (!c.log.empty()) oc.files = {{"QQ1ABC.all", c.log}};
        HarnessResult rc = HarnessRun(HarnessScript().Key(13), [] {
            Station();
            snprintf(QraRecovery.savedSent, sizeof QraRecovery.savedSent, "077");
            RecoverQraLog();
            fprintf(stderr, "sent %s\n", QraStation.sentText);
        }, oc);
        ASSERT_EQ(rc.end, EndReturned) << c.name << rc.err;
        EXPECT_NE(rc.err.find(std::string("sent ") + c.sent + "\n"), std::string::npos) << c.name << rc.err;
    }
}

TEST(FilesRecovery, NoOldLogGivesAHeaderOnlyLogAndTwoStartsKeepItHeaderOnly) {
    const std::string header = "Contest: YAROSLAV  OPEN  CHAMPIONSHIP\r\n"
                               "Station: QQ1ABC/P\r\n"
                               "LOG for ALL BANDs\r\n" +
                               std::string(68, '_') + "\r\n\r\n" +
                               "DATE         BAND MODE UT    STN          SENT     RCVD        QSO\r\n" +
                               std::string(63, ' ') + "pts\r\n" + std::string(68, '_') + "\r\n\r\n";
    auto body = [] {
        Station();
        snprintf(QraStation.ownCall, sizeof QraStation.ownCall, "QQ1ABC/P");
        RecoverQraLog();
        fprintf(stderr, "%s", StateText().c_str());
    };
    HarnessResult first = HarnessRun(HarnessScript().Snap().Key(13), body);
    ASSERT_EQ(first.end, EndReturned) << first.err;
    ASSERT_EQ(first.snaps.size(), 1u);
    EXPECT_EQ(first.snaps[0].Text(38, 14, 40), "QQ1ABC/P log is not found. OK?          ");
    EXPECT_EQ(first.screen.Text(38, 14, 40), std::string(40, ' '));  // the window is cleared after the key
    EXPECT_EQ(first.File("QQ1ABC-P.all"), header);
    EXPECT_FALSE(first.Exists("QQ1ABC-P.bak"));
    EXPECT_NE(first.err.find("grand 0 0 0\n"), std::string::npos) << first.err;
    HarnessOptions again;
    again.dir = first.dir;
    HarnessResult second = HarnessRun(HarnessScript(), body, again);
    ASSERT_EQ(second.end, EndReturned) << second.err;
    EXPECT_EQ(second.File("QQ1ABC-P.all"), header);
    EXPECT_EQ(second.File("QQ1ABC-P.bak"), header);
}

TEST(FilesRecovery, AMissingLogIsRecoveredFromTheBackup) {
    HarnessOptions o;
    o.files = {{"QQ1ABC.bak", FirstRunLog()}};
    HarnessResult r = HarnessRun(HarnessScript(), RecoverBody, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(Field(r.err, "grand"), FirstRunCount);
    EXPECT_EQ(r.File("QQ1ABC.bak"), FirstRunLog());
    EXPECT_EQ(r.File("QQ1ABC.all"), FirstRunLog());
}

TEST(FilesRecovery, ClosingBlocksAndShortLinesAreNoQsos) {
    std::string line = QralogLine("1.8", "CW", "12:00", "QQ2AAA", "001", "005", '6');
    std::string shortLine = line.substr(0, 55) + "\r\n";  // 55 characters: skipped
    std::string noColon = QralogLine("1.8", "CW", "1200 ", "QQ2BBB", "002", "005", '6');
    std::string closing = std::string(68, '_') + "\r\n\r\nTOTAL SCORE:" + std::string(48, ' ') + "12   10\r\n";
    HarnessOptions o;
    o.files = {{"QQ1ABC.all", FirstRunLog() + closing + shortLine + noColon + closing}};
    HarnessResult r = HarnessRun(HarnessScript(), RecoverBody, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(Field(r.err, "grand"), FirstRunCount);
    EXPECT_EQ(r.File("QQ1ABC.all"), FirstRunLog());
}

TEST(FilesRecovery, ACallHoldingScoreIsAQsoButTheTotalLineIsNot) {
    std::string score = QralogLine("1.8", "CW", "23:50", "QQ5SCORE", "009", "005", '6');
    std::string closing = std::string(68, '_') + "\r\n\r\nTOTAL SCORE:" + std::string(48, ' ') + "12   10\r\n";
    HarnessOptions o;
    o.files = {{"QQ1ABC.all", FirstRunLog() + score + closing}};
    HarnessResult r = HarnessRun(HarnessScript(), RecoverBody, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(Field(r.err, "grand"), FirstRunCount + 1);
    EXPECT_EQ(r.File("QQ1ABC.all"), FirstRunLog() + score);
}

TEST(FilesRecovery, ALogThatCannotBecomeTheBackupChangesNothing) {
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
    EXPECT_NE(r.err.find("QQ1ABC.bak: "), std::string::npos) << r.err;  // the file that refused is named
    EXPECT_EQ(r.err.find("QQ1ABC.all"), std::string::npos) << r.err;
    EXPECT_GE(r.endUs, 3000000u);  // the message stands for 3000 ms
    EXPECT_EQ(r.File("QQ1ABC.all"), FirstRunLog());
    EXPECT_EQ(r.keysLeft, 1u);  // no key was read
}

TEST(FilesRecovery, ADirectoryInPlaceOfTheLogStopsWithTheIoReport) {
    std::string dir = HarnessTempDir();
    ASSERT_EQ(mkdir((dir + "/QQ1ABC.all").c_str(), 0755), 0);
    HarnessOptions o;
    o.dir = dir;
    o.files = {{"QQ1ABC.bak", FirstRunLog()}};
    HarnessResult r = HarnessRun(HarnessScript().Key(13), RecoverBody, o);
    ASSERT_EQ(r.end, EndExited);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Runtime error"), std::string::npos) << r.err;
    EXPECT_EQ(r.File("QQ1ABC.bak"), FirstRunLog());  // the old QSOs are still there
}

/* ------------------------------------------------------ memory limit */

TEST(FilesRecovery, QsosBeyondTheLimitStayOnDiskAndBlockTheRewrite) {
    const struct {
        int limit;
        int kept;
    } cases[] = {{0, 0}, {5, 5}};
    for (auto& c : cases) {
        HarnessOptions o;
        o.files = {{"QQ1ABC.all", FirstRunLog()}};
        static int limit;
        limit = c.limit;
        // Alt+E with QSOs missing from memory: the refusal, one key, and nothing changed.
        HarnessResult r = HarnessRun(HarnessScript().Snap().Key(13), [] {
            QraLogTable.limit = limit;
            RecoverBody();
            fprintf(stderr, "rewrite %d\n", RewriteQraLog());
            if (QraLogTable.count > 0) EditLog();
            fprintf(stderr, "after %s", StateText().c_str());
        }, o);
        ASSERT_EQ(r.end, EndReturned) << r.err;
        EXPECT_EQ(Field(r.err, "grand"), FirstRunCount) << c.limit;
        EXPECT_EQ(Field(r.err, "kept"), c.kept) << c.limit;
        EXPECT_EQ(Field(r.err, "missing"), FirstRunCount - c.kept) << c.limit;
        EXPECT_EQ(Field(r.err, "rewrite"), 0) << c.limit;
        EXPECT_EQ(r.File("QQ1ABC.all"), FirstRunLog()) << c.limit;
        // The tour clock comes from the last QSO read back, kept in memory or not.
        EXPECT_NE(r.err.find("clock 13:3\n"), std::string::npos) << r.err;
        if (c.kept > 0) {
            ASSERT_EQ(r.snaps.size(), 1u);
            EXPECT_NE(r.snaps[0].Row(20).find(" Log is larger than memory: no editing. Any key..."), std::string::npos)
                << r.snaps[0].Dump();
            EXPECT_EQ(r.keysLeft, 0u);
        }
        // The editor changed nothing: the state after it is the state before.
        std::string before = r.err.substr(0, r.err.find("sent "));
        std::string after = r.err.substr(r.err.find("after ") + 6);
        EXPECT_EQ(after, before) << c.limit;
    }
}

/* -------------------------------------------------------- interruptions */

// What a run does after the recovery before it may be killed.
enum KillPhase { KillInRecovery, KillInRewrite, KillInAppend, KillInQuit };
int Phase;

// The body of a run that may be killed: the recovery, then a deletion in the editor, one more QSO, or the quit.
void KillBody() {
    Station();
    RecoverQraLog();
    if (Phase == KillInRewrite) {
        EditLog();  // the script blanks the last QSO and closes the editor
    } else if (Phase == KillInAppend) {
        QraStation.sentNumber = 12;
        snprintf(QraTexts.hourText, sizeof QraTexts.hourText, "13");  // as the operating screen sets it
        LogAt({70, 1, ModeCw, "QQ6FFF", "3"});
    } else if (Phase == KillInQuit) {
        QuitSequence();
    }
}

// The keys of a kill run: in the editor, Home and Del over the whole line, then Enter.
HarnessScript KillKeys() {
    HarnessScript s;
    s.Ext(71);
    for (int i = 0; i < 45; i++) s.Ext(83);
    s.Key(13);
    return s;
}

TEST(FilesRecovery, AKillAtAnyPointLosesNoQso) {
    const std::vector<std::string> logged = QsosOf(FirstRunLog());
    ASSERT_EQ((int)logged.size(), FirstRunCount);
    for (int phase : {KillInRecovery, KillInRewrite, KillInAppend, KillInQuit}) {
        Phase = phase;
        bool finished = false;
        int kills = 0;
        for (int k = 0; !finished && k < 400; k++) {
            HarnessOptions o;
            o.files = {{"QQ1ABC.all", FirstRunLog()}};
            o.faults.opsBeforeKill = k;
            HarnessResult r = HarnessRun(phase == KillInRewrite ? KillKeys() : HarnessScript(), KillBody, o);
            finished = r.end != EndCrashed;
            if (!finished) {
                ASSERT_EQ(r.signal, 9) << phase << " " << k;
                kills++;
            } else {
                ASSERT_TRUE(r.end == EndReturned || (r.end == EndExited && r.exitCode == 0))
                    << phase << " " << k << r.err;
            }
            HarnessOptions next;
            next.dir = r.dir;
            HarnessResult n = HarnessRun(HarnessScript(), RecoverBody, next);
            ASSERT_EQ(n.end, EndReturned) << phase << " " << k << n.err;
            std::vector<std::string> found = QsosOf(n.File("QQ1ABC.all"));
            std::set<std::string> have(found.begin(), found.end());
            // Every QSO logged before the kill is back (the deleted one may or may not be), none twice.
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
        EXPECT_GT(kills, 3) << phase;
    }
}

/* ------------------------------------------------------------- bad bytes */

TEST(FilesRecovery, OldLogsWithBadBytesAreReadWithoutHarm) {
    const std::string log = FirstRunLog();
    std::vector<std::string> lines = HarnessLines(log);
    std::string lfOnly, noFinalEnd = log.substr(0, log.size() - 2);
    for (auto& l : lines) lfOnly += l + "\n";
    std::string nulTail = log + std::string(4096, '\0');
    std::string nulInLine = log;
    nulInLine[nulInLine.size() - 3] = '\0';  // in the last line's points column
    std::string longLine = lines[9] + std::string(5000, 'X') + "\r\n" + std::string(100000, 'Y') + "\r\n";
    std::string strange = lines[9];
    strange.replace(29, 6, "Q\x01\x1b\xe9\xff""Z");  // control and high bytes in the call
    // Fields one space apart, a date word too short to be a date, a date that is no month text (as a
    // clock with a bad month writes it) before any dated line, a time word shorter than five characters.
    auto qsoLine = [](const std::string& fields) { return fields + std::string(65 - fields.size(), ' ') + "6\r\n"; };
    std::string oneSpace = qsoLine("DEC.23.2026 1.8 CW 12:00 QQ2AAA 599 001 599 5") +
                           qsoLine("DEC.23.2026 1.8 CW 12:01 QQ2BBB 599 002 599 12");
    std::string shortDate = qsoLine("DEC.2  1.8  CW  12:00  QQ2AAA       599 001 599 005");
    std::string undated = qsoLine("???.23.2026  1.8  CW  12:00  QQ2AAA       599 001 599 005");
    std::string shortTime = qsoLine("DEC.23.2026  1.8  CW  1:5  QQ2AAA       599 001 599 005");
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
        {"header only", std::string(log, 0, log.find("pts\r\n") + 5), 0},
        {"fields one space apart", oneSpace, 2},
        {"a short date word", shortDate, 1},
        {"no month text before the first dated line", undated, 1},
        {"a short time", shortTime, 1},
    };
    for (auto& c : cases) {
        HarnessOptions o;
        o.files = {{"QQ1ABC.all", c.bytes}};
        HarnessResult r = HarnessRun(HarnessScript().Key(13), RecoverBody, o);
        ASSERT_EQ(r.end, EndReturned) << c.name << r.err;
        EXPECT_EQ(Field(r.err, "grand"), c.qsos) << c.name;
        EXPECT_EQ((int)QsosOf(r.File("QQ1ABC.all")).size(), c.qsos) << c.name;
        // What was read back reads back the same again.
        HarnessOptions again;
        again.dir = r.dir;
        HarnessResult r2 = HarnessRun(HarnessScript().Key(13), RecoverBody, again);
        EXPECT_EQ(r2.err, r.err) << c.name;
        EXPECT_EQ(r2.File("QQ1ABC.all"), r.File("QQ1ABC.all")) << c.name;
    }
}

TEST(FilesRecovery, OldLinesAreReadByTheirFields) {
    // Each old line and the QSO entry it gives (date, mode, band, time, call, sent, received, points).
    const struct {
        std::string line;
        const char* entry;
    } cases[] = {
        {QralogLine("1.8", "CW", "12:00", "QQ2AAA", "001", "005", '6'),
         "DEC.23CW 1.8 12:00 QQ2AAA       001  005       6"},
        // Band texts: "1," and "1." are band 1, "3," and "3." band 2; a mode not starting with C is SB.
        {"MAR.05.2026  1,8  CW  12:00  QQ2AAA       599 001 599 005            6\r\n",
         "MAR.05CW 1.8 12:00 QQ2AAA       001  005       6"},
        {"MAR.05.2026  3,5  XX  12:00  QQ2AAA       599 001 599 005            6\r\n",
         "MAR.05SB 3.5 12:00 QQ2AAA       001  005       3"},
        // One or two characters received get zeros in front; none or "?" gives "?".
        {QralogLine("1.8", "CW", "12:00", "QQ2AAA", "001", "5", '6'), "DEC.23CW 1.8 12:00 QQ2AAA       001  005       6"},
        {QralogLine("1.8", "CW", "12:00", "QQ2AAA", "001", "42", '6'), "DEC.23CW 1.8 12:00 QQ2AAA       001  042       6"},
        {QralogLine("1.8", "CW", "12:00", "QQ2AAA", "001", "?", '6'), "DEC.23CW 1.8 12:00 QQ2AAA       001  ?         6"},
        {QralogLine("1.8", "CW", "12:00", "QQ2AAA", "001", "1234567", '6'),
         "DEC.23CW 1.8 12:00 QQ2AAA       001  1234567   6"},
        // Leading spaces go; the points of the old line count for nothing.
        {"   JAN.01.2027  3.5  SB  00:59  QQ3MAA/P     59  123 59  012/4          -\r\n",
         "JAN.01SB 3.5 00:59 QQ3MAA/P     123  012/4     3"},
    };
    for (auto& c : cases) {
        HarnessOptions o;
        o.files = {{"QQ1ABC.all", c.line}};
        HarnessResult r = HarnessRun(HarnessScript(), RecoverBody, o);
        ASSERT_EQ(r.end, EndReturned) << c.line << r.err;
        EXPECT_NE(r.err.find(std::string("entry ") + c.entry + "\n"), std::string::npos) << c.line << r.err;
    }
}

TEST(FilesRecovery, TabsSeparateFieldsAndOnlyLinesShapedLikeAQsoAreRead) {
    // A hand-edited old log: a tab or another control byte between fields separates them as a space
    // does; a line is read back only when a band stands where the band stands and a time where the time
    // stands, so a long comment holding a ":" is no QSO. Each line alone, and the entry it gives or "".
    std::string line = QralogLine("1.8", "CW", "12:00", "QQ2AAA", "001", "005", '6');
    auto with = [&line](const char* from, const char* to) {
        std::string l = line;
        l.replace(l.find(from), strlen(from), to);
        return l;
    };
    const char* qso = "DEC.23CW 1.8 12:00 QQ2AAA       001  005       6";
    std::string nul = with("12:00  ", "12:00\x01 ");
    nul[nul.find('\x01')] = 0;
    const struct {
        const char* what;
        std::string line;
        const char* entry;
    } cases[] = {
        {"a tab between time and call", with("12:00  ", "12:00\t\t"), qso},
        {"tabs between all fields", with("  1.8  CW  12:00  ", "\t1.8\tCW\t12:00\t"), qso},
        {"a 127, an escape and other control bytes as separators",
         with("  1.8  CW  12:00  ", "\x7f" "1.8 \x1b" "CW\x01 12:00 \x02"), qso},
        {"a NUL as a separator", nul, qso},
        {"a comment holding times",
         "Operated from home 12:00 to 14:00 UTC on 1.8 and 3.5, all QSOs checked twice by hand\r\n", ""},
        {"a note in front of its colon",
         "Operators: QQ1ABC and QQ1DEF, a dipole at 15 m, log typed in by hand later\r\n", ""},
        {"a band that is no band", with("1.8", "160"), ""},
        {"a time that is no time", with("12:00", "12:0x"), ""},
        {"a time pushed out of its place", with("CW  12:00", "CW  x 12:00"), ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        HarnessOptions o;
        o.files = {{"QQ1ABC.all", c.line}};
        HarnessResult r = HarnessRun(HarnessScript(), RecoverBody, o);
        ASSERT_EQ(r.end, EndReturned) << r.err;
        EXPECT_EQ(Field(r.err, "grand"), c.entry[0] ? 1 : 0) << r.err;
        if (c.entry[0]) {
            EXPECT_NE(r.err.find(std::string("entry ") + c.entry + "\n"), std::string::npos) << r.err;
        }
    }
}

TEST(FilesRecovery, TheReplayRestoresTheToursOfTheCurrentQuarter) {
    // The same station on the same band: a duplicate within a quarter hour, new again in the next one,
    // on another band within the quarter, and in another mode within the quarter a duplicate.
    std::string log = QralogLine("1.8", "CW", "12:10", "QQ2AAA", "001", "005", '6') +
                      QralogLine("1.8", "CW", "12:14", "QQ2AAA", "002", "005", '6') +
                      QralogLine("3.5", "CW", "12:14", "QQ2AAA", "003", "005", '6') +
                      QralogLine("1.8", "SB", "12:15", "QQ2AAA", "004", "005", '6') +
                      QralogLine("1.8", "CW", "12:16", "QQ2AAA", "005", "005", '6') +
                      QralogLine("1.8", "CW", "12:31", "QQ2AAA", "006", "005", '6') +
                      QralogLine("1.8", "CW", "13:31", "QQ2AAA", "007", "005", '6');
    HarnessOptions o;
    o.files = {{"QQ1ABC.all", log}};
    HarnessResult r = HarnessRun(HarnessScript(), RecoverBody, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    std::vector<std::string> lines = HarnessLines(r.File("QQ1ABC.all"));
    ASSERT_EQ(lines.size(), 9u + 7);
    std::string points;
    for (size_t i = 9; i < lines.size(); i++) points += lines[i].substr(65, 1);
    EXPECT_EQ(points, "6-63-66") << r.File("QQ1ABC.all");
    // Tour 1: 16 + 0 + 6; tour 2: 3 + 0; tours 3 and 4 (a new hour at the same minute): 6 each.
    EXPECT_NE(r.err.find("tour 1 3 22\ntour 2 2 3\ntour 3 1 6\ntour 4 1 6\ntour 5 0 0\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("worked QQ2AAA    1   \n"), std::string::npos) << r.err;  // worked on band 1 in tour 4
    EXPECT_NE(r.err.find("current 4 kept 7 missing 0 clock 13:31\n"), std::string::npos) << r.err;
}

}  // namespace
