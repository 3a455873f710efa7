// Logging a QSO and the header of a new log file.
#pragma once

namespace qra {

// Logs the entry line's QSO: counted, scored, appended to the log file in one write and synced
// before the next entry, kept in memory. A file that cannot take it ends the program with
// "DISK WRITING ERROR " and the code; the unsaved line goes to standard error, exit code 1.
void LogQso();
// Starts the new log file as an atomic rewrite in QraLogFile.out (a temporary file beside
// QraLogFile.logName until FileCommit) and writes the header block; a file error stops the program.
void WriteQraLogHeader();

}  // namespace qra
