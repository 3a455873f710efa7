// The files both programs write at quit: each is written whole to a temporary file and put in place only
// when complete, and every file that could not be written is remembered for the one-line report printed
// after the screen is restored.
#pragma once

#include "platform/files.h"

/* ------------------------------------------------------ a file being written */

// One report file in the making: its atomic rewrite and the first error met.
struct ReportFile {
    TextFile file;  // the temporary file until the rewrite is committed
    int error;      // 0 while every step succeeded, else the error code of the first failure
};

// Starts writing name (the old file stays in place until ReportFileFinish); false, and the file noted
// as not written, when it cannot be created.
bool ReportFileStart(ReportFile* r, const char* name);
// Writes one line with CR LF; after a failure nothing more is written.
void ReportFileLine(ReportFile* r, const char* text);
// Puts the complete file in place, or gives it up on any failure (the old file then stays and the file
// is noted as not written); true when written.
bool ReportFileFinish(ReportFile* r);
// Writes one line to the ReportFile r (a line sink for writers that produce a file line by line).
void ReportFileSink(void* r, const char* line);
// Appends a closing block to an existing log in one write and syncs it; a missing log is noted as not
// written rather than begun anew with the block alone.
void ReportAppendBlock(const char* name, const char* block, int len);

/* --------------------------------------------------------- files not written */

enum { UnwrittenMax = 16, UnwrittenLineMax = 159 };

// The files the quit could not write, in the order they were tried, with the error of each.
struct UnwrittenState {
    char names[UnwrittenMax][FileNameMax + 1];
    int errors[UnwrittenMax];
    int count;
};
extern UnwrittenState Unwritten;

// Remembers that name could not be written and why.
void NoteUnwritten(const char* name, int error);
// Takes name off the list again (a later write of it worked).
void ForgetUnwritten(const char* name);
// The one-line report ("not written: QQ1ABC.sum, QQ1ABC.rus (No space left on device)"); false, and
// out empty, when every file was written.
bool UnwrittenReport(char* out, int cap);
