// The lock of the log at start, and the refusal when another copy of a program holds it.
#include "console/loglock.h"

#include <stdio.h>

#include "console/window.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/program.h"
#include "platform/screen.h"

enum { Red = 4, White = 15 };

// Takes the lock, or ends the start with the refusal line.
void TakeLogLock(const char* baseName, const char* program) {
    char lockName[FileNameMax + 1];
    snprintf(lockName, sizeof lockName, "%s.lck", baseName);
    int holder = 0;
    LockOutcome got = LockTake(lockName, &holder);
    if (got == LockTaken) return;
    if (got == LockFailed) ProgramIoStop(FileError(), lockName);  // before any file of the log was touched
    char line[120], process[32] = "";
    if (holder > 0) snprintf(process, sizeof process, " (process %d)", holder);
    snprintf(line, sizeof line, "%s.all is in use by another %s%s", baseName, program, process);
    OpenWindow(2, 14, 79, 14, Red, White);
    ScreenWriteText(" ");
    ScreenWriteText(line);
    ClockWait(3000);  // the line stays on the screen until the terminal is restored
    ProgramAfterExitNote(line);
    ProgramExit(LogInUseExitCode);
}
