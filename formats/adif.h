// ADIF 3.1.4, the exchange format of logbook programs and award services: a header, then one record
// per QSO on a line of its own, each field "<NAME:length>data" with the length in bytes.
#pragma once

#include "formats/record.h"

// Writes the whole ADIF file, line by line, to sink.
void AdifWrite(const ExportLog& log, ExportLineSink sink, void* to);
