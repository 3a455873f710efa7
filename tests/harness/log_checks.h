// Checks that both programs' logs must pass alike: one program per log (the lock), the backup made
// beside the old log, a start without the log as a new contest, and a failure while the new log is
// written leaving the old one in place. Each program's tests call them with their own start.
#pragma once
#include <string>

// A program's start as the log checks drive it, in the folder of a run.
struct LogCheckProgram {
    const char* name;             // "keylog" or "qralog": the word of the refusal line
    std::string oldLog;           // a log of QQ1ABC with QSOs, as a run left it
    int qsos;                     // the QSOs in oldLog
    void (*recover)();            // a start as QQ1ABC up to the recovery of the log, the state on standard error
    int (*qsosRead)(const std::string& err);  // the QSOs the recovery read back, from its standard error
};

// A start whose log another program holds refuses with its line and exit code 3, touching no file.
void CheckLogInUseRefused(const LogCheckProgram& p);
// The holder writes its id into the kept lock file and holds the lock until it ends.
void CheckLockHeldUntilTheEnd(const LogCheckProgram& p);
// A lock file that cannot be opened stops the start with the I/O report, before the log is touched.
void CheckUnopenableLockStops(const LogCheckProgram& p);
// A log moved away begins a new contest ("log is not found"), the backup of the earlier start untouched.
void CheckMovedAwayLogBeginsAnew(const LogCheckProgram& p);
// Where the file system makes no hard links the backup is a copy of the old log.
void CheckBackupCopiedWithoutLinks(const LogCheckProgram& p);
// A failure while the new log is written stops the start with the reason, the old log still the log.
void CheckFailureKeepsTheOldLog(const LogCheckProgram& p);

struct HarnessResult;
// A session run with TZ unset and under zones far from UTC shows the same two screens and writes the
// same log, summaries and exports of QQ1ABC: session(zone) runs it (null: TZ unset), its log on 23:16.
void CheckTimeZonesChangeNothing(HarnessResult (*session)(const char* zone));
