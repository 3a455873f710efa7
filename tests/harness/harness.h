// The whole-program test harness: runs a program body in a child process
// against the headless backend, in a fresh temporary directory, and hands back
// how it ended, its screens, its files and what it keyed.
#pragma once
#include <stdint.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/filefault.h"
#include "platform/files.h"
#include "platform/headless/headless.h"

// The operator's part of a run, built step by step: Keys("QQ1ABC").Key(13).Idle(500).
struct HarnessScript {
    std::vector<HeadlessEvent> events;
    // Each byte of text as a key.
    HarnessScript& Keys(const char* text);
    // One plain key code.
    HarnessScript& Key(int code);
    // An extended key: 0 and its scan code.
    HarnessScript& Ext(int scan);
    // No key for ms of virtual time.
    HarnessScript& Idle(int ms);
    // Keep the screen as it is at this point.
    HarnessScript& Snap();
    // Keys typed here were dropped unseen, as a terminal too small for the screen drops them.
    HarnessScript& Blind();
};

// One screen as a test reads it.
struct HarnessScreen {
    std::string rows[25];      // 80 bytes each (CP866)
    uint8_t attr[25][80];      // PC attributes
    int cursorCol, cursorRow;  // screen coordinates of the cursor
    // The text of a row (1-25).
    const std::string& Row(int row) const { return rows[row - 1]; }
    // len characters from (col,row).
    std::string Text(int col, int row, int len) const { return rows[row - 1].substr(col - 1, len); }
    // The attribute of a cell.
    int Attr(int col, int row) const { return attr[row - 1][col - 1]; }
    // All 25 rows, one per line, trailing spaces cut (for golden comparisons and messages).
    std::string Dump() const;
};

// The setting of a run.
struct HarnessOptions {
    WallTime start = {2026, 12, 23, 12, 0, 0};         // the wall clock at the first step
    uint64_t memAvailable = 64ull << 20;                // what the memory figures report
    bool portWorks = true;                              // whether a keying port can be opened
    std::vector<std::pair<std::string, std::string>> files;  // files placed in the directory first
    FileFaultPlan faults = {-1, 0, -1};                 // file faults to inject
    FileFailPlan fail = {0, 0, 0, -1};                  // the file operation to fail (none: count only)
    std::string dir;                                    // directory to run in; a fresh one when empty
    int timeoutMs = 20000;                              // real time before the child is killed
};

// How a run went.
struct HarnessResult {
    HeadlessEnd end = EndCrashed;
    int exitCode = -1;       // for EndExited
    int signal = 0;          // for EndCrashed
    HarnessScreen screen;    // the screen at the end
    std::vector<HarnessScreen> snaps;
    std::vector<HeadlessMark> port, speaker;
    std::vector<HeadlessMark> voice;  // the voice keyer's sound (see HeadlessState)
    std::vector<HeadlessMark> radioPtt;  // the radio's CAT PTT (see HeadlessState)
    int portKind = 0, portIndex = 0;
    uint64_t endUs = 0;      // virtual time at the end
    size_t keysLeft = 0;     // script events never reached
    std::string err;         // standard error of the run
    bool restored = false;   // the program put the terminal back before it ended (Platform.shutdown ran)
    long fileOps = 0;        // file operations the run made (see FileFailPlan)
    int failedKind = -1;     // the FileOpKind of the operation the plan failed, -1 when none was
    std::string dir;         // the directory the run used (kept for the test to read)
    // The bytes of a file in the run's directory ("" when missing).
    std::string File(const std::string& name) const;
    // True when the file exists in the run's directory.
    bool Exists(const std::string& name) const;
    // The control bytes that are not part of a CR LF line end in the run's files ("" when there are
    // none), the first of each file as "name@offset=0xNN"; filesSeen, when given, counts the files read.
    std::string ControlBytes(int* filesSeen = nullptr) const;
};

// Runs body in a child process with the script. The child starts from the test process's globals
// (a fork): tests that change globals in-process must put them back.
HarnessResult HarnessRun(const HarnessScript& script, const std::function<void()>& body,
                         const HarnessOptions& options = {});
// A fresh empty temporary directory (removed at the end of the test binary).
std::string HarnessTempDir();
// The lines of a file's text, split at CR LF.
std::vector<std::string> HarnessLines(const std::string& text);
// Holds the lock of a log in dir as another running program would: the lock file (made when missing)
// gets text as its content and an exclusive flock; returns the descriptor, whose close lets the lock go.
int HarnessHoldLock(const std::string& dir, const std::string& lockName, const std::string& text);
// The names in a directory, "." and ".." left out, sorted.
std::vector<std::string> HarnessDirNames(const std::string& dir);
// Reads a whole file; "" when missing.
std::string HarnessReadFile(const std::string& path);
// Writes a file (bytes as given).
void HarnessWriteFile(const std::string& path, const std::string& bytes);
