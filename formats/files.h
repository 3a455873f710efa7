// The two export files of a log, written beside it: <base>.cbr (Cabrillo) and <base>.adi (ADIF).
#pragma once

#include "formats/record.h"

// Writes <base>.cbr and <base>.adi of log, each whole or not at all (a file that cannot be written
// keeps the old one and is noted for the report at the end); with print, one line per file written
// ("QQ1ABC.cbr: 12 QSOs") on standard output. True when both were written.
bool ExportWriteFiles(const ExportLog& log, const char* baseName, bool print);
// Notes both export files of base as not written, for error (the log they come from could not be read).
void ExportNoteUnwritten(const char* baseName, int error);
