// Cabrillo 3.0, the log form contest committees take: a header of tags, one "QSO:" line per QSO in
// logging order, CR LF line ends, ASCII only.
#pragma once

#include "formats/record.h"

// Writes the whole Cabrillo log, line by line, to sink.
void CabrilloWrite(const ExportLog& log, ExportLineSink sink, void* to);
