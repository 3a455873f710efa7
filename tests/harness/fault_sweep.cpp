// The fault sweep: every file operation of a scripted contest failed in turn, with each error.
#include "tests/harness/fault_sweep.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <set>

namespace {

// The errors each operation is failed with: the disk full, a failing disk, a right taken away.
const int SweepErrors[] = {ENOSPC, EIO, EACCES};

// What the count runs tell: the operations made by the end of each step and every whole line seen.
struct SweepPlan {
    std::vector<long> opsAfter;       // operations made by the end of each step
    long total = 0;                   // operations of the whole contest
    std::set<std::string> lines;      // every line a log or backup held in a clean run
    std::set<std::string> oldQsos;    // the QSOs of the old log
    std::set<size_t> qsoLengths;      // the lengths of whole QSO lines
    std::set<std::string> shapes;     // the lines with every digit as 9 (a total with other numbers)
    std::string finalLog;             // the log at the end of the whole contest
};

// The options of a run in a fresh copy of the contest folder.
HarnessOptions SweepOptions(const SweepProgram& p) {
    HarnessOptions o;
    o.files = p.folder;
    o.start = p.start;
    o.timeoutMs = 60000;
    return o;
}

// The keys of the steps up to and with step last.
HarnessScript SweepKeys(const SweepProgram& p, size_t last) {
    HarnessScript s;
    for (size_t i = 0; i <= last && i < p.steps.size(); i++) p.steps[i].keys(s);
    return s;
}

// The bytes of a folder file at the start ("" when none).
std::string FolderFile(const SweepProgram& p, const std::string& name) {
    for (auto& f : p.folder)
        if (f.first == name) return f.second;
    return "";
}

// The QSOs of a log, each with the number of times it stands there.
std::map<std::string, int> QsoCounts(const SweepProgram& p, const std::string& log) {
    std::map<std::string, int> out;
    for (auto& l : HarnessLines(log)) {
        std::string q = p.qsoOf(l);
        if (!q.empty()) out[q]++;
    }
    return out;
}

// A line with every digit as 9.
std::string ShapeOf(std::string line) {
    for (auto& c : line)
        if (c >= '0' && c <= '9') c = '9';
    return line;
}

// The call of a "time call" text.
std::string CallOf(const std::string& qso) { return qso.substr(qso.find(' ') + 1); }

// Runs the contest cut after each step without faults and learns what the sweep compares with.
SweepPlan CountRuns(const SweepProgram& p) {
    SweepPlan plan;
    for (auto& l : HarnessLines(FolderFile(p, p.logName))) plan.lines.insert(l);
    for (auto& l : HarnessLines(FolderFile(p, p.backupName))) plan.lines.insert(l);
    for (auto& q : QsoCounts(p, FolderFile(p, p.logName))) plan.oldQsos.insert(q.first);
    for (size_t i = 0; i < p.steps.size(); i++) {
        HarnessResult r = HarnessRun(SweepKeys(p, i), p.body, SweepOptions(p));
        bool last = i + 1 == p.steps.size();
        EXPECT_EQ(r.end, last ? EndExited : EndOutOfKeys) << p.steps[i].name << r.err << r.screen.Dump();
        if (last) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_TRUE(r.restored);
        }
        if (i > 0) {
            EXPECT_GT(r.fileOps, plan.opsAfter.back()) << p.steps[i].name << " did nothing on disk";
        }
        plan.opsAfter.push_back(r.fileOps);
        for (auto& l : HarnessLines(r.File(p.logName))) {
            plan.lines.insert(l);
            plan.shapes.insert(ShapeOf(l));
            if (!p.qsoOf(l).empty()) plan.qsoLengths.insert(l.size());
        }
        if (p.steps[i].qso && p.steps[i].qso[0] != '-') {
            bool logged = false;
            for (auto& q : QsoCounts(p, r.File(p.logName))) logged = logged || CallOf(q.first) == p.steps[i].qso;
            EXPECT_TRUE(logged) << p.steps[i].name << " logged nothing:\n" << r.File(p.logName) << r.screen.Dump();
        }
    }
    plan.total = plan.opsAfter.back();
    plan.finalLog = HarnessRun(SweepKeys(p, p.steps.size()), p.body, SweepOptions(p)).File(p.logName);
    return plan;
}

// The problems of one failed run: its end, its line, the terminal, the log and backup left whole.
std::string CheckFailedRun(const SweepProgram& p, const SweepPlan& plan, const HarnessResult& r, long n, int error) {
    if (r.end != EndExited && r.end != EndOutOfKeys) return "ended " + std::to_string(r.end) + " signal " +
                                                           std::to_string(r.signal);
    if (r.failedKind < 0) return "the planned operation was never made";
    if (r.end == EndExited) {
        if (!r.restored) return "the terminal was not put back";
        std::string reason = strerror(error);
        if (r.exitCode == 2 && r.err.compare(0, 14, "Runtime error ") != 0) return "exit 2 without its line: " + r.err;
        if (r.exitCode == 2 && r.err.find(std::to_string(error) + " ") == std::string::npos)
            return "the runtime error names another code: " + r.err;
        if (r.exitCode == 1 && r.err.find("QSO not saved: ") == std::string::npos &&
            r.err.find("not written: ") == std::string::npos)
            return "exit 1 without its line: " + r.err;
        if (r.exitCode == 1 && r.err.find("not written: ") != std::string::npos &&
            r.err.find(reason) == std::string::npos)
            return "the report does not give the reason: " + r.err;
        if (r.exitCode == 0 && !r.err.empty()) return "an orderly end with a report: " + r.err;
        if (r.exitCode != 0 && r.exitCode != 1 && r.exitCode != 2) return "exit code " + std::to_string(r.exitCode);
    }
    if (!r.Exists(p.logName)) return "the log is missing";
    for (auto& name : HarnessDirNames(r.dir))
        if (name[0] == '.' && name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
            return "a temporary file is left: " + name;
    // A run that ends as if nothing went wrong must have logged what the clean run logged (a failure
    // at start-up may show a notice that takes a key and changes the course of the contest).
    if (r.end == EndExited && r.exitCode == 0 && r.err.empty() && r.failedKind >= 0 && n > plan.opsAfter[0] &&
        r.File(p.logName) != plan.finalLog)
        return "an orderly end with another log than the clean run's";
    // Every line is whole: one a clean run wrote, or a QSO line of full length or a total (a run that met
    // a notice at start-up, such as a list file not found, takes the keys that follow otherwise).
    for (auto& l : HarnessLines(r.File(p.logName)))
        if (!plan.lines.count(l) && !plan.shapes.count(ShapeOf(l)) &&
            (p.qsoOf(l).empty() || !plan.qsoLengths.count(l.size())))
            return "a line no clean run wrote: '" + l + "'";
    std::string bak = r.File(p.backupName);
    if (r.Exists(p.backupName) && bak != FolderFile(p, p.backupName) && bak != FolderFile(p, p.logName))
        return "the backup is neither the older one nor the old log";
    return "";
}

// The problems of the clean restart after a failed run at operation n: every QSO that was on disk
// before the failure is there exactly once, a deletion that was on disk is not undone.
std::string CheckRestart(const SweepProgram& p, const SweepPlan& plan, const HarnessResult& r, long n) {
    if (r.end != EndOutOfKeys) return "the restart ended " + std::to_string(r.end) + " code " +
                                      std::to_string(r.exitCode) + ": " + r.err;
    std::map<std::string, int> have = QsoCounts(p, r.File(p.logName));
    for (auto& q : have) {
        if (q.second > 1) return q.first + " is in the log " + std::to_string(q.second) + " times";
    }
    for (auto& q : plan.oldQsos)
        if (!have.count(q)) return "the old QSO " + q + " is gone";
    for (size_t i = 0; i < p.steps.size(); i++) {
        const char* call = p.steps[i].qso;
        if (!call || n <= plan.opsAfter[i]) continue;  // the step was not over when the failure came
        bool deleted = call[0] == '-';
        // A QSO a later step deletes need not stay once that step has begun.
        bool mayGo = false;
        for (size_t j = i + 1; j < p.steps.size() && !deleted; j++)
            mayGo = mayGo || (p.steps[j].qso && p.steps[j].qso[0] == '-' && strcmp(p.steps[j].qso + 1, call) == 0 &&
                              n > plan.opsAfter[j - 1]);
        int count = 0;
        for (auto& q : have) count += CallOf(q.first) == (deleted ? call + 1 : call);
        if (!deleted && !mayGo && count != 1) return std::string(call) + " was on disk and is gone";
        if (deleted && count != 0) return std::string(call + 1) + " was deleted and came back";
    }
    return "";
}

}  // namespace

// A station list long enough for two reads.
std::string SweepStationList(const std::string& first) {
    std::string list = first;
    for (int i = 0; i < 600; i++) {
        char call[24];
        snprintf(call, sizeof call, "QQ8%c%c%c          \r\n", 'A' + i / 26 / 26 % 26, 'A' + i / 26 % 26, 'A' + i % 26);
        list += call;
    }
    return list;
}

// Fails every operation of the shard with every error and checks each run and its restart.
void RunFaultSweep(const SweepProgram& p, int shard) {
    SweepPlan plan = CountRuns(p);
    ASSERT_GT(plan.total, 0);
    if (::testing::Test::HasFailure()) return;
    int runs = 0;
    std::vector<std::string> failures;
    for (long n = 1 + shard; n <= plan.total; n += SweepShards)
        for (int error : SweepErrors) {
            HarnessOptions o = SweepOptions(p);
            o.fail = {n, error, 0, -1};
            HarnessResult r = HarnessRun(SweepKeys(p, p.steps.size()), p.body, o);
            std::string log = r.File(p.logName);
            std::string problem = CheckFailedRun(p, plan, r, n, error);
            runs++;
            if (problem.empty()) {
                HarnessOptions again;
                again.dir = r.dir;
                again.start = p.start;
                again.timeoutMs = 60000;
                HarnessScript keys;
                p.restartKeys(keys);
                HarnessResult restart = HarnessRun(keys, p.body, again);
                problem = CheckRestart(p, plan, restart, n);
                runs++;
            }
            if (!problem.empty()) {
                char head[96];
                snprintf(head, sizeof head, "operation %ld (kind %d) with %s: ", n, r.failedKind, strerror(error));
                failures.push_back(head + problem + "\n  the run ended " + std::to_string(r.end) + " code " +
                                   std::to_string(r.exitCode) + ": " + r.err + "  log:\n" + log);
            }
        }
    printf("%s fault sweep, shard %d of %d: %ld file operations in the contest, %d runs here (failed runs and their restarts), %zu failures\n",
           p.name.c_str(), shard + 1, SweepShards, plan.total, runs, failures.size());
    for (size_t i = 0; i < failures.size() && i < 10; i++) ADD_FAILURE() << failures[i];
    EXPECT_TRUE(failures.empty()) << failures.size() << " failures";
}
