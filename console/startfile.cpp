// The files both start-ups read: a missing one is not there, any other failure stops the start.
#include "console/startfile.h"

#include <errno.h>

#include "platform/program.h"

// Opens a file the start-up reads; a missing one, or a folder in its place, is not there (nothing is
// lost: the rewrite at quit cannot replace a folder). Any other reason stops the start: defaults
// instead of a settings file without read rights would be written over it at quit.
bool StartFileOpenRead(TextFile* f, const char* name) {
    if (FileOpenRead(f, name)) return true;
    if (FileError() != ENOENT && FileError() != EISDIR) ProgramIoStop(FileError(), name);
    return false;
}
