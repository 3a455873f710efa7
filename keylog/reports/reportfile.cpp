// The files written at quit: whole or not at all, and the report of those that could not be written.
#include "keylog/reports/reportfile.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

UnwrittenState Unwritten;

/* ------------------------------------------------------ a file being written */

// Starts the atomic rewrite of name.
bool ReportFileStart(ReportFile* r, const char* name) {
    r->error = 0;
    if (FileCreateAtomic(&r->file, name)) return true;
    r->error = FileError() ? FileError() : EIO;
    NoteUnwritten(name, r->error);
    return false;
}

// Writes one line unless an earlier step failed.
void ReportFileLine(ReportFile* r, const char* text) {
    if (r->error) return;
    if (!FileWriteLine(&r->file, text)) r->error = FileError() ? FileError() : EIO;
}

// Commits the file when every line went out; otherwise the temporary file is dropped.
bool ReportFileFinish(ReportFile* r) {
    if (!r->error && FileCommit(&r->file)) return true;
    if (!r->error) r->error = FileError() ? FileError() : EIO;
    FileAbandon(&r->file);
    NoteUnwritten(r->file.name, r->error);
    return false;
}

/* --------------------------------------------------------- files not written */

// Remembers a file that could not be written.
void NoteUnwritten(const char* name, int error) {
    if (Unwritten.count >= UnwrittenMax) return;
    snprintf(Unwritten.names[Unwritten.count], sizeof Unwritten.names[0], "%s", name);
    Unwritten.errors[Unwritten.count++] = error;
}

// Builds the report: names with the same error in a row share it; with short set, a name of the log's
// base after the first one is given by its extension only.
static void BuildReport(const char* base, bool shortNames, char* out, int cap) {
    int len = snprintf(out, (size_t)cap, "not written: ");
    size_t baseLen = strlen(base);
    bool baseNamed = false;
    for (int i = 0; i < Unwritten.count && len < cap; i++) {
        const char* name = Unwritten.names[i];
        bool ofBase = baseLen > 0 && strncmp(name, base, baseLen) == 0 && name[baseLen] == '.';
        if (shortNames && ofBase && baseNamed) name += baseLen;
        if (ofBase) baseNamed = true;
        const char* gap = i == 0 ? "" : Unwritten.errors[i - 1] == Unwritten.errors[i] ? ", " : "; ";
        len += snprintf(out + len, (size_t)(cap - len), "%s%s", gap, name);
        bool last = i + 1 == Unwritten.count || Unwritten.errors[i + 1] != Unwritten.errors[i];
        if (last && len < cap)
            len += snprintf(out + len, (size_t)(cap - len), " (%s)", FileErrorText(Unwritten.errors[i]));
    }
}

// The one-line report of the files not written, short enough to be printed whole.
bool UnwrittenReport(const char* base, char* out, int cap) {
    if (cap > 0) out[0] = 0;
    if (Unwritten.count == 0 || cap <= 0) return false;
    char full[1024];
    BuildReport(base, false, full, sizeof full);
    if ((int)strlen(full) > UnwrittenLineMax) BuildReport(base, true, full, sizeof full);
    snprintf(out, (size_t)cap, "%s", full);
    return true;
}
