// The fault sweep: a whole scripted contest of a program run once to count its file operations, then
// once for every operation and every error with that operation failed, each run checked and followed
// by a clean start that must find the log whole.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/harness.h"

// Shards the operations are dealt to (operation N to shard N % SweepShards), each a test of its own.
const int SweepShards = 8;

// One step of the contest; the count run cut after it tells when its QSO was on disk.
struct SweepStep {
    const char* name;
    void (*keys)(HarnessScript& s);  // the operator's keys of the step, with a pause at its end
    const char* qso;                 // the call the step logs, "-CALL" for one it deletes, or nullptr
};

// A program as the sweep drives it.
struct SweepProgram {
    std::string name;                                          // "keylog" or "qralog"
    std::vector<std::pair<std::string, std::string>> folder;   // the files of the folder at the start
    WallTime start;                                            // the wall clock at the start
    std::vector<SweepStep> steps;                              // the contest, in order
    void (*restartKeys)(HarnessScript& s);                     // the start-up of the clean restart
    std::function<void()> body;                                // the program's main
    std::string logName, backupName;                           // "<call>.all" and "<call>.bak"
    std::function<std::string(const std::string&)> qsoOf;      // "time call" of a QSO line, "" for other lines
};

// A station list of the given lines and 600 more calls on lines of 18 characters, so that reading it
// takes more than one read.
std::string SweepStationList(const std::string& first);
// Runs the operations of one shard with every error, checks each run and its restart, and reports
// the number of runs and every failure found.
void RunFaultSweep(const SweepProgram& p, int shard);
