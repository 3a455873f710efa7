// The files written at quit, whole or not at all, and the report of those that could not be written.
#include "console/report.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

UnwrittenState Unwritten;

// The error of the last file operation, never 0 for a failure.
static int ReportLastError() { return FileError() ? FileError() : EIO; }

/* ------------------------------------------------------ a file being written */

// Starts the atomic rewrite of name.
bool ReportFileStart(ReportFile* r, const char* name) {
    r->error = 0;
    if (FileCreateAtomicThroughLinks(&r->file, name)) return true;  // a linked settings file stays linked
    r->error = ReportLastError();
    NoteUnwritten(name, r->error);
    return false;
}

// Writes one line unless an earlier step failed.
void ReportFileLine(ReportFile* r, const char* text) {
    if (r->error) return;
    if (!FileWriteLine(&r->file, text)) r->error = ReportLastError();
}

// Commits the file when every line went out; otherwise the temporary file is dropped.
bool ReportFileFinish(ReportFile* r) {
    if (!r->error && FileCommit(&r->file)) {
        ForgetUnwritten(r->file.name);  // an earlier try of the same file failed: it is written now
        return true;
    }
    if (!r->error) r->error = ReportLastError();
    FileAbandon(&r->file);
    NoteUnwritten(r->file.name, r->error);
    return false;
}

// Sends a writer's line to the file being written.
void ReportFileSink(void* r, const char* line) { ReportFileLine((ReportFile*)r, line); }

// Appends the block and syncs; the close counts too, as a full disk may show only there.
void ReportAppendBlock(const char* name, const char* block, int len) {
    if (!FileExists(name)) {  // appending would leave a log of a closing block only
        NoteUnwritten(name, ENOENT);
        return;
    }
    TextFile f;
    if (!FileOpenAppend(&f, name)) {
        NoteUnwritten(name, ReportLastError());
        return;
    }
    bool ok = FileWrite(&f, block, len) && FileSync(&f);
    int error = FileError();
    if (!FileClose(&f) && ok) {
        ok = false;
        error = FileError();
    }
    if (!ok) {
        FileUndoAppend(&f);  // the log ends where its QSOs end, not in half a closing block
        NoteUnwritten(name, error ? error : EIO);
    }
}

/* --------------------------------------------------------- files not written */

// Remembers a file that could not be written.
void NoteUnwritten(const char* name, int error) {
    if (Unwritten.count >= UnwrittenMax) return;
    snprintf(Unwritten.names[Unwritten.count], sizeof Unwritten.names[0], "%s", name);
    Unwritten.errors[Unwritten.count++] = error;
}

// Takes a file off the list: it was written after all.
void ForgetUnwritten(const char* name) {
    int kept = 0;
    for (int i = 0; i < Unwritten.count; i++) {
        if (strcmp(Unwritten.names[i], name) == 0) continue;
        if (kept != i) {
            memcpy(Unwritten.names[kept], Unwritten.names[i], sizeof Unwritten.names[0]);
            Unwritten.errors[kept] = Unwritten.errors[i];
        }
        kept++;
    }
    Unwritten.count = kept;
}

// The name of a file as the report gives it: with shortNames, a name that repeats the stem of an
// earlier one ("QQ1ABC.sum" after "QQ1ABC.all") by its extension only.
static const char* ReportedName(int i, bool shortNames) {
    const char* name = Unwritten.names[i];
    const char* dot = strrchr(name, '.');
    if (!shortNames || !dot || dot == name) return name;
    size_t stem = (size_t)(dot - name);
    for (int k = 0; k < i; k++)
        if (strncmp(Unwritten.names[k], name, stem) == 0 && Unwritten.names[k][stem] == '.') return dot;
    return name;
}

// Builds the report: the names in the order tried; names in a row with the same error share its text.
static int BuildReport(bool shortNames, char* line, int cap) {
    int len = snprintf(line, (size_t)cap, "not written: ");
    for (int i = 0; i < Unwritten.count && len < cap - 1; i++) {
        const char* gap = i == 0 ? "" : Unwritten.errors[i - 1] == Unwritten.errors[i] ? ", " : "; ";
        len += snprintf(line + len, (size_t)(cap - len), "%s%s", gap, ReportedName(i, shortNames));
        bool lastOfError = i + 1 == Unwritten.count || Unwritten.errors[i + 1] != Unwritten.errors[i];
        if (lastOfError && len < cap - 1)
            len += snprintf(line + len, (size_t)(cap - len), " (%s)", FileErrorText(Unwritten.errors[i]));
    }
    return len;
}

// The one-line report, short enough to be printed whole.
bool UnwrittenReport(char* out, int cap) {
    if (cap <= 0) return false;
    out[0] = 0;
    if (Unwritten.count == 0) return false;
    char line[1024];
    if (BuildReport(false, line, sizeof line) > UnwrittenLineMax) BuildReport(true, line, sizeof line);
    snprintf(out, (size_t)cap, "%s", line);
    return true;
}
