// Every file operation of a whole contest failed in turn: qralog starts on an old log, logs QSOs,
// changes one in the log editor and quits with every report file, once to count its file operations
// and then once for each operation and each error. Each run must end with its documented line and exit
// code and the terminal put back, and a clean start afterwards must find every QSO that was on disk
// before the failure exactly once, with no piece of a line in the log.
#include <gtest/gtest.h>
#include <stdio.h>

#include "qralog/core/program.h"
#include "tests/harness/fault_sweep.h"

namespace {

// The log of the last run: four QSOs on both bands before 12:15, then 80 more on 3.5 from 12:15 on,
// so the log takes more than one read.
std::string OldLog() {
    std::string log =
        "DEC.23.2026  1.8  CW  12:01  QQ2AAA       599 001 599 005        6\r\n"
        "DEC.23.2026  1.8  CW  12:03  QQ3MXY       599 002 599 012        6\r\n"
        "DEC.23.2026  3.5  SB  12:05  QQ2AAA       59  003 59  007        3\r\n"
        "DEC.23.2026  3.5  CW  12:10  QQ2BBB       599 004 599 008        3\r\n";
    for (int i = 0; i < 80; i++) {
        char line[80];
        snprintf(line, sizeof line, "DEC.23.2026  3.5  CW  12:%02d  QQ7%c%c%c       599 %03d 599 %03d        3\r\n",
                 15 + i / 20, 'A' + i / 26 % 26, 'A' + i % 26, 'A' + i / 4 % 26, 5 + i, i);
        log += line;
    }
    return log;
}

// The folder of the contest: stations, settings, the old log and a backup of an older run.
std::vector<std::pair<std::string, std::string>> Folder() {
    return {{"Stns.lst", SweepStationList("QQ3MXY\r\nQQ2AAA\r\n")},
            {"ZOR.ini", "QQ1ABC\r\n1\r\n005\r\n"},
            {"QQ1ABC.all", OldLog()},
            {"QQ1ABC.bak", "an older backup\r\n"}};
}

// The start-up screens as an operator passes them: memory, own call, sent number.
void StartUpKeys(HarnessScript& s) { s.Key(' ').Key(13).Key(13).Idle(1000); }

// One QSO typed on the entry line: call, Enter, the received exchange, Enter.
void QsoKeys(HarnessScript& s, const char* call, const char* rcvd) {
    s.Keys(call).Key(13).Keys(rcvd).Key(13).Idle(20000);
}

// The contest, as steps the sweep cuts the script after (qralog has no Alt+Y).
const SweepStep Steps[] = {
    {"start-up", StartUpKeys, nullptr},
    {"QSO QQ4AAA", [](HarnessScript& s) { QsoKeys(s, "QQ4AAA", "15"); }, "QQ4AAA"},
    {"QSO QQ4BBB", [](HarnessScript& s) { QsoKeys(s, "QQ4BBB", "26"); }, "QQ4BBB"},
    {"log editor", [](HarnessScript& s) { s.Ext(18).Ext(71).Ext(83).Ext(83).Keys("SB").Key(27).Idle(1000); }, nullptr},
    {"QSO QQ4CCC", [](HarnessScript& s) { QsoKeys(s, "QQ4CCC", "37"); }, "QQ4CCC"},
    {"quit", [](HarnessScript& s) { s.Ext(16).Key('Y'); }, nullptr},
};

// The program under test, in the sweep's terms.
SweepProgram Qralog() {
    SweepProgram p;
    p.name = "qralog";
    p.folder = Folder();
    p.start = {2026, 12, 23, 12, 20, 0};
    p.steps = std::vector<SweepStep>(std::begin(Steps), std::end(Steps));
    p.restartKeys = StartUpKeys;
    p.body = [] { qra::RunQraLog(); };
    p.logName = "QQ1ABC.all";
    p.backupName = "QQ1ABC.bak";
    p.qsoOf = [](const std::string& line) -> std::string {
        // a QSO line: 56 characters or more with a ":" and no "SCORE"; time and call identify it
        if (line.size() < 56 || line.find(':') == std::string::npos || line.find("SCORE") != std::string::npos)
            return "";
        std::string call = line.substr(29, 12);
        return line.substr(22, 5) + " " + call.substr(0, call.find(' '));
    };
    return p;
}

class QralogFaultSweep : public ::testing::TestWithParam<int> {};

TEST_P(QralogFaultSweep, EveryFileOperationFailedInTurnLosesNoQso) { RunFaultSweep(Qralog(), GetParam()); }

INSTANTIATE_TEST_SUITE_P(Shard, QralogFaultSweep, ::testing::Range(0, SweepShards));

}  // namespace
