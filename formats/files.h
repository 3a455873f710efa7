// The export files of a log, written beside it: <base>.cbr (Cabrillo) and <base>.adi (ADIF); and what
// both programs need to make them: the growing list of records, the log opened as a start opens it,
// the moment of writing, and the end of a --export.
#pragma once

#include "formats/record.h"
#include "platform/files.h"

// The records of a log being exported, in logging order.
struct ExportList {
    ExportQso* qsos;  // a growing block: qsos[0 .. count-1]
    int count;
    int capacity;
};

// A new, cleared record at the end of list; nullptr when no memory is left for it.
ExportQso* ExportListAdd(ExportList* list);
// Opens the log for reading as a start does: the log only (without it a start begins a new contest,
// whatever backup an older run left); 0, or the error of the log, with the name read in *name.
int ExportOpenLog(TextFile* f, const char* logName, const char** name);
// Sets the date of q to today's: for a QSO whose line carries no date a start could read.
void ExportDateToday(ExportQso* q);
// The wall-clock moment, for the files' headers.
ExportStamp ExportNow();

// Writes <base>.cbr and <base>.adi of log, each whole or not at all (a file that cannot be written
// keeps the old one and is noted for the report at the end); with print, one line per file written
// ("QQ1ABC.cbr: 12 QSOs") on standard output. True when both were written.
bool ExportWriteFiles(const ExportLog& log, const char* baseName, bool print);
// Notes both export files of base as not written, for error (the log they come from could not be read).
void ExportNoteUnwritten(const char* baseName, int error);
// The end of a --export of program: readError (0 when the log was read) and the log's name, or whether
// both files were written; prints the reason on standard error and returns the exit code (2 for a log
// not read, 1 for a file not written, else 0).
int ExportCommandResult(const char* program, int readError, const char* name, bool written);
