// Every file operation of a whole contest failed in turn: keylog starts on an old log, logs QSOs,
// edits one in the log editor, deletes the last with Alt+Y and quits with every report file, once to
// count its file operations and then once for each operation and each error. Each run must end with
// its documented line and exit code and the terminal put back, and a clean start afterwards must find
// every QSO that was on disk before the failure exactly once, with no piece of a line in the log.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include "keylog/core/program.h"
#include "tests/harness/fault_sweep.h"

namespace {

// The log of the last run: five QSOs on three bands before 12:15, then 80 more on 1.8 from 12:15 on,
// so the log takes more than one read.
std::string OldLog() {
    std::string log =
        "DEC.23.2026  1.8   0  SB  12:01  QQ2AAA       1001   2005     2\r\n"
        "DEC.23.2026  14    1  SB  12:03  QQ2BBB       1002   1007     1\r\n"
        "DEC.23.2026  3.5   2  SB  12:05  QQ2AAA       1003   3010     3\r\n"
        "DEC.23.2026  3.5      SB  12:10  QQ2CCC       1004   4001     4\r\n"
        "DEC.23.2026  3.5      SB  12:14  QQ2DDD       1005   2002     2\r\n";
    for (int i = 0; i < 80; i++) {
        char line[80];
        snprintf(line, sizeof line, "DEC.23.2026  1.8      SB  12:%02d  QQ7%c%c%c       %d   2%03d     2\r\n",
                 15 + i / 20, 'A' + i / 26 % 26, 'A' + i % 26, 'A' + i / 4 % 26, 1006 + i, i);
        log += line;
    }
    return log;
}

// The folder of the contest: lists, settings, the old log and a backup of an older run.
std::vector<std::pair<std::string, std::string>> Folder() {
    return {{"Points.lst", "1,2,3,4,0,0,0,0,0\r\n"},
            {"Stns.lst", SweepStationList("QQ1ABC\r\nQQ2XYZ\r\nQQ3DEF\r\n")},
            {"Texts.lst", "F1:  CQ TEST $ $ TEST\r\nF2:  #\r\nF3:  TU\r\n"},
            {"Vel_Brod.ini", "QQ1ABC\r\n"},
            {"QQ1ABC.all", OldLog()},
            {"QQ1ABC.bak", "an older backup\r\n"}};
}

// The start-up screens as an operator passes them: banner, contest name, operation, mode, own call,
// category, sent number.
void StartUpKeys(HarnessScript& s) { s.Key(' ').Key(13).Key(13).Key(13).Key(13).Key(13).Key(13).Key(13).Idle(1000); }

// One QSO typed on the entry line: call, Tab, the received exchange, Enter.
void QsoKeys(HarnessScript& s, const char* call, const char* rcvd) {
    s.Keys(call).Key(9).Keys(rcvd).Key(13).Idle(20000);
}

// The contest, as steps the sweep cuts the script after.
const SweepStep Steps[] = {
    {"start-up", StartUpKeys, nullptr},
    {"QSO QQ3AAA", [](HarnessScript& s) { QsoKeys(s, "QQ3AAA", "15"); }, "QQ3AAA"},
    {"QSO QQ3BBB", [](HarnessScript& s) { QsoKeys(s, "QQ3BBB", "26"); }, "QQ3BBB"},
    {"log editor", [](HarnessScript& s) { s.Ext(18).Key(8).Key('7').Key(13).Idle(1000); }, nullptr},
    {"QSO QQ3CCC", [](HarnessScript& s) { QsoKeys(s, "QQ3CCC", "37"); }, "QQ3CCC"},
    {"Alt+Y", [](HarnessScript& s) { s.Ext(21).Idle(1000); }, "-QQ3CCC"},
    {"quit", [](HarnessScript& s) { s.Ext(16).Key('y').Key('y'); }, nullptr},
};

// The program under test, in the sweep's terms.
SweepProgram Keylog() {
    SweepProgram p;
    p.name = "keylog";
    p.folder = Folder();
    p.start = {2026, 12, 23, 12, 20, 0};
    p.steps = std::vector<SweepStep>(std::begin(Steps), std::end(Steps));
    p.restartKeys = StartUpKeys;
    p.body = [] { KeylogMain(); };
    p.logName = "QQ1ABC.all";
    p.backupName = "QQ1ABC.bak";
    p.qsoOf = [](const std::string& line) -> std::string {
        // a QSO line: longer than 55 characters with a ":" after column 10; time and call identify it
        size_t colon = line.find(':');
        if (line.size() <= 55 || colon == std::string::npos || colon < 10 || line.find("SCORE") != std::string::npos)
            return "";
        std::string call = line.substr(33, 12);
        return line.substr(26, 5) + " " + call.substr(0, call.find(' '));
    };
    return p;
}

class KeylogFaultSweep : public ::testing::TestWithParam<int> {};

TEST_P(KeylogFaultSweep, EveryFileOperationFailedInTurnLosesNoQso) { RunFaultSweep(Keylog(), GetParam()); }

INSTANTIATE_TEST_SUITE_P(Shard, KeylogFaultSweep, ::testing::Range(0, SweepShards));

}  // namespace
