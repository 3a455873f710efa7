// The files both start-ups read (lists and settings): a missing one is no fault, one that is there but
// cannot be read stops the start.
#pragma once

#include "platform/files.h"

// Opens a file the start-up reads: true when open, false when it is missing or a folder; a file that
// cannot be read (no rights, a FIFO, a device, a loop of links) stops the program with the I/O report.
bool StartFileOpenRead(TextFile* f, const char* name);
// Writes the first two lines of the notice for a start-up file that could not be opened (error):
// "IS NOT FOUND" and need for a missing file, "CANNOT BE READ" and the reason for any other.
void WriteFileNoticeHead(const char* name, int error, const char* need);
