// The files both start-ups read: a missing one is not there, any other failure stops the start.
#include "console/startfile.h"

#include <errno.h>
#include <stdio.h>

#include "platform/program.h"
#include "platform/screen.h"

// Opens a file the start-up reads; a missing one, or a folder in its place, is not there (nothing is
// lost: the rewrite at quit cannot replace a folder). Any other reason stops the start: defaults
// instead of a settings file without read rights would be written over it at quit.
bool StartFileOpenRead(TextFile* f, const char* name) {
    if (FileOpenRead(f, name)) return true;
    if (FileError() != ENOENT && FileError() != EISDIR) ProgramIoStop(FileError(), name);
    return false;
}

// The first two lines of the notice for a start-up file that could not be opened: "not found" and
// what the file is needed for when it is missing, "cannot be read" and the reason otherwise.
void WriteFileNoticeHead(const char* name, int error, const char* need) {
    char line[48];
    snprintf(line, sizeof line, "  FILE \"%s\" %s", name, error == ENOENT ? "IS NOT FOUND" : "CANNOT BE READ");
    ScreenWriteText(line);
    ScreenNewLine();
    if (error == ENOENT) snprintf(line, sizeof line, "%s", need);
    else snprintf(line, sizeof line, "  (%.34s)", FileErrorText(error));
    ScreenWriteText(line);
}
