// The files written at quit: each one whole or not at all, and a list of those that could not be
// written for the one-line report after the screen is restored.
#pragma once

#include "platform/files.h"

namespace qra {

/* ------------------------------------------------------ a file being written */

// One file in the making: its atomic rewrite and the first error met.
struct QraReportFile {
    TextFile file;  // the temporary file until the rewrite is committed
    int error;      // 0 while every step succeeded, else the error code of the first failure
};

// Starts writing name (the old file stays in place until ReportFileFinish); false, and the file
// noted as not written, when it cannot be created.
bool ReportFileStart(QraReportFile* r, const char* name);
// Writes one line with CR LF; after a failure nothing more is written.
void ReportFileLine(QraReportFile* r, const char* text);
// Puts the complete file in place, or gives it up on any failure (the old file then stays and the
// file is noted as not written); true when written.
bool ReportFileFinish(QraReportFile* r);

/* --------------------------------------------------------- files not written */

enum { UnwrittenMax = 8, UnwrittenLineMax = 159 };

// The files the quit could not write, in the order they were tried, with the error of each.
struct QraUnwrittenState {
    char names[UnwrittenMax][FileNameMax + 1];
    int errors[UnwrittenMax];
    int count;
};
extern QraUnwrittenState QraUnwritten;

// Remembers that name could not be written and why.
void NoteUnwritten(const char* name, int error);
// The one-line report ("not written: QQ1ABC.sum, QQ1ABC.rus (No space left on device)"); false, and
// out empty, when every file was written.
bool UnwrittenReport(char* out, int cap);

}  // namespace qra
