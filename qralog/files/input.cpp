// Keys of the files part's screens and lines of the files it reads.
#include "qralog/files/input.h"

#include <string.h>

#include "platform/keys.h"
#include "platform/program.h"

namespace qra {

/* ------------------------------------------------------------------ keys */

// Reads one key: a plain key upper-cased, an extended key with its scan code.
int FilesReadKey() {
    int key = KeyRead();
    if (key == 0) return FilesExtended + (KeyRead() & 0xFF);
    return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}

/* ----------------------------------------------------------------- lines */

// Reads one line; NUL bytes become spaces, so no text is cut short inside a line.
int FilesReadLine(TextFile* f, char* out, int cap) {
    int n = FileReadLine(f, out, cap);
    if (n < 0) {
        if (FileError() != 0) ProgramIoStop(FileError(), f->name);
        return -1;
    }
    for (int i = 0; i < n; i++)
        if (out[i] == 0) out[i] = ' ';
    return n;
}

// Closes a file that was only read.
void FilesCloseRead(TextFile* f) {
    if (!FileClose(f)) ProgramIoStop(FileError(), f->name);
}

// The value of the first len characters when they are a plain number.
bool FilesNumberOf(const char* text, int len, int* value) {
    int n = (int)strnlen(text, (size_t)len), i = 0, v = 0;
    while (i < n && text[i] == ' ') i++;
    if (i == n) return false;
    for (; i < n; i++) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    *value = v;
    return true;
}

}  // namespace qra
