// What the files part reads: keys of its screens and lines of its text files.
#pragma once

#include "platform/files.h"

namespace qra {

// Key codes of the start-up screens, the log editor and the quit dialog. An extended key is read
// whole as FilesExtended + its scan code.
enum FilesKey {
    FilesKeyBackspace = 8,
    FilesKeyEnter = 13,
    FilesKeyEsc = 27,
    FilesExtended = 256,
    FilesKeyAltE = FilesExtended + 18,
    FilesKeyAltX = FilesExtended + 45,
    FilesKeyHome = FilesExtended + 71,
    FilesKeyUp = FilesExtended + 72,
    FilesKeyPgUp = FilesExtended + 73,
    FilesKeyLeft = FilesExtended + 75,
    FilesKeyRight = FilesExtended + 77,
    FilesKeyEnd = FilesExtended + 79,
    FilesKeyDown = FilesExtended + 80,
    FilesKeyPgDn = FilesExtended + 81,
    FilesKeyDel = FilesExtended + 83,
    FilesKeyCtrlEnd = FilesExtended + 117,
    FilesKeyCtrlPgDn = FilesExtended + 118,
    FilesKeyCtrlHome = FilesExtended + 119,
    FilesKeyCtrlPgUp = FilesExtended + 132,
};

// Reads one key: a plain key with a-z made upper case, or FilesExtended + the scan code.
int FilesReadKey();
// Reads one line of at most cap bytes (out holds cap + 1); a NUL byte reads as a space. Returns the
// length, or -1 at the end of the file; a read error stops the program with the I/O report.
int FilesReadLine(TextFile* f, char* out, int cap);
// Closes a file that was only read; a failure stops the program with the I/O report.
void FilesCloseRead(TextFile* f);
// The value of the first len characters of text (leading spaces allowed, then digits only, at least
// one); false, and value untouched, when they are no number.
bool FilesNumberOf(const char* text, int len, int* value);

}  // namespace qra
