// The program's ends: orderly exit, the fatal I/O stop, and the clean-up that
// must run on every way out (terminal restored, port released, tone off).
#pragma once

// Ends the program with an exit code after restoring the terminal.
[[noreturn]] void ProgramExit(int code);
// Stops the program on an unexpected file error: restores the terminal,
// prints "Runtime error <code> <what>" on standard error and exits with 2.
[[noreturn]] void ProgramIoStop(int errorCode, const char* what);
// Adds a line to be printed on standard error after the terminal is restored
// (for example a QSO that could not be saved).
void ProgramAfterExitNote(const char* line);
