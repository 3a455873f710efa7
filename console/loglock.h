// One program per log: the lock of the log is taken before the log is touched, and a start that finds
// it held by another copy of a program ends with the reason.
#pragma once

// The exit code of a start refused because another program holds the log.
enum { LogInUseExitCode = 3 };

// Takes the lock of baseName's log (baseName + ".lck") for the program named; when another program
// holds it the start ends, before any file is moved or written, with "<base>.all is in use by another
// <program> (process <pid>)" on the screen and again on standard error after the terminal is restored.
void TakeLogLock(const char* baseName, const char* program);
