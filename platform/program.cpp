// The ways out of the program: every one restores the outside world first.
#include "platform/program.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/files.h"

// Lines kept for standard error until the terminal is restored.
static struct {
    char lines[16][160];
    int count;
} ProgramNotes;

// Keeps a line to print on standard error after the terminal is restored.
void ProgramAfterExitNote(const char* line) {
    if (ProgramNotes.count >= 16) return;
    snprintf(ProgramNotes.lines[ProgramNotes.count++], sizeof ProgramNotes.lines[0], "%s", line);
}

// Restores the terminal, prints the kept notes and ends the process.
void ProgramExit(int code) {
    Platform.shutdown();
    for (int i = 0; i < ProgramNotes.count; i++) fprintf(stderr, "%s\n", ProgramNotes.lines[i]);
    fflush(stderr);
    Platform.exitProcess(code);
    _exit(code);  // exitProcess never returns; this keeps the promise of [[noreturn]]
}

// The common stop on an unexpected file error.
void ProgramIoStop(int errorCode, const char* what) {
    char line[160];
    snprintf(line, sizeof line, "Runtime error %d %s: %s", errorCode, what ? what : "", FileErrorText(errorCode));
    ProgramAfterExitNote(line);
    ProgramExit(2);
}
