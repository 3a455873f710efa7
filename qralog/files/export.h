// qralog's exports: its log, as the next start reads it back, in the committees' and logbooks' formats.
#pragma once

#include "formats/files.h"

namespace qra {

// The records of the log being exported, one per QSO read back, in logging order.
extern ExportList QraExport;

// Turns the QraLogEntry text of a QSO read back into its export record; year is the year of its log
// line as read.
void MakeExportQso(const char* entry, const char* year, ExportQso* out);
// Reads the log back as a start does, without writing, moving or locking any file (without a log there
// is nothing to export, whatever backup an older run left); 0, or the error code of the file that could not be read (its name in *name).
int ReadLogForExport(const char** name);
// The quit's exports: <base>.cbr and <base>.adi from the log on disk, claiming the score the summary
// gave; a log that cannot be read back notes both files for the report.
void WriteExportFiles();
// qralog --export: reads the settings file and the log as a start does, writes both files and prints
// one line per file; returns the exit code (0; 1 when a file could not be written; 2 when the log
// could not be read, with one line on standard error).
int RunExport();

}  // namespace qra
