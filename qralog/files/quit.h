// The end of a run: the quit dialog, the farewell, and the files written on the way out (settings,
// the closing block of the log, the English and Russian summaries).
#pragma once

#include "qralog/core/files.h"  // QuitDialog

namespace qra {

enum { ExitFilesNotWritten = 1 };

// Everything after Y: settings, farewell, closing block, summaries, then the end of the program.
// After the screen is restored one line names every file that could not be written, and only then
// the exit code is not 0.
[[noreturn]] void QuitSequence();
// The farewell picture: the good-luck line typed out at a random place and the author line below it.
void DrawFarewell();
// Appends the closing block to the log file: underscores, an empty line and the total score, in one
// write, synced; a log that cannot take it is noted for the report.
void WriteClosingBlock();
// Writes the English (".sum") and the Russian (".rus", code page 866) summary forms, each whole or
// not at all; a failed ".sum" does not prevent ".rus".
void WriteSummaries();

}  // namespace qra
