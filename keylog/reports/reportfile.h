// The files written at quit: each is written whole to a temporary file and put in place only when
// complete, and every file that could not be written is remembered for the report after the screen.
#pragma once

#include "platform/files.h"

/* ------------------------------------------------------ a file being written */

// One report file in the making: its atomic rewrite and the first error met.
struct ReportFile {
    TextFile file;  // the temporary file until the rewrite is committed
    int error;      // 0 while every step succeeded, else the error code of the first failure
};

// Starts writing name (the old file stays in place until ReportFileFinish); false when it cannot be created.
bool ReportFileStart(ReportFile* r, const char* name);
// Writes one line with CR LF; after a failure nothing more is written.
void ReportFileLine(ReportFile* r, const char* text);
// Puts the complete file in place, or gives it up on any failure (the old file then stays); true when written.
bool ReportFileFinish(ReportFile* r);

/* --------------------------------------------------------- files not written */

enum { UnwrittenMax = 16, UnwrittenLineMax = 159 };

// The files the quit could not write, in the order they were tried.
struct UnwrittenState {
    char names[UnwrittenMax][FileNameMax + 1];
    int errors[UnwrittenMax];  // the error code of each
    int count;
};
extern UnwrittenState Unwritten;

// Remembers that name could not be written and why.
void NoteUnwritten(const char* name, int error);
// The one-line report of the files not written ("not written: QQ1ABC.sum (Permission denied)");
// false, and out empty, when every file was written. base is the log files' base name.
bool UnwrittenReport(const char* base, char* out, int cap);
