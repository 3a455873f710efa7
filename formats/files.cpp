// The export files on disk: each format's lines go through the crash-safe rewrite of the quit's files.
#include "formats/files.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "console/report.h"
#include "formats/adif.h"
#include "formats/cabrillo.h"
#include "formats/cabrillo_header.h"
#include "platform/clock.h"
#include "platform/program.h"

/* ------------------------------------------------------------ the records */

// Adds a cleared record, growing the block by doubling.
ExportQso* ExportListAdd(ExportList* list) {
    if (list->count == list->capacity) {
        int capacity = list->capacity ? list->capacity * 2 : 256;
        ExportQso* grown = (ExportQso*)realloc(list->qsos, sizeof(ExportQso) * (size_t)capacity);
        if (!grown) return nullptr;
        list->qsos = grown;
        list->capacity = capacity;
    }
    ExportQso* q = &list->qsos[list->count++];
    ExportQsoClear(q);
    return q;
}

// Opens the log as a start would read it back; a missing log is a contest not begun, whatever backup
// an older run left.
int ExportOpenLog(TextFile* f, const char* logName, const char** name) {
    *name = logName;
    if (FileOpenRead(f, logName)) return 0;
    return FileError() ? FileError() : ENOENT;
}

// Today's date for a QSO.
void ExportDateToday(ExportQso* q) {
    WallTime now;
    ClockNow(&now);
    q->year = now.year;
    q->month = now.month;
    q->day = now.day;
}

// The moment now.
ExportStamp ExportNow() {
    WallTime now;
    ClockNow(&now);
    return {now.year, now.month, now.day, now.hour, now.minute, now.second};
}

/* ------------------------------------------------------ the operator's header */

// The operator's header file of the contest folder; none when it is missing (or a folder).
static CabrilloHeader ExportHeader;

// Reads Cabrillo.hdr; 0, or the error of a file that is there but cannot be read (reported: a .cbr
// without the operator's lines is not the one asked for, so none is written then).
static int ExportReadHeader(CabrilloHeader* h) {
    CabrilloHeaderClear(h);
    TextFile f;
    if (!FileOpenRead(&f, CabrilloHeaderName)) {
        int error = FileError();
        if (error == ENOENT || error == EISDIR) return 0;
        CabrilloHeaderUnreadable(h, FileErrorText(error));
        return error ? error : EIO;
    }
    char line[CabrilloHeaderLineMax + 2];
    int n, number = 0;
    while ((n = FileReadLine(&f, line, CabrilloHeaderLineMax + 1)) >= 0) {
        bool tooLong = n > CabrilloHeaderLineMax;
        int len = tooLong ? CabrilloHeaderLineMax : n;
        line[len] = 0;
        for (int i = 0; i < len; i++)
            if (line[i] == 0) line[i] = '?';  // a NUL would end the line unseen: it shows as any other odd byte
        CabrilloHeaderTake(h, line, ++number, tooLong);
    }
    int error = f.readError;
    if (error) CabrilloHeaderUnreadable(h, FileErrorText(error));
    FileClose(&f);
    return error;
}

/* -------------------------------------------------------------- the files */

// The formats by their file extension.
static const struct {
    const char* extension;
    void (*write)(const ExportLog& log, ExportLineSink sink, void* to);
} ExportFormats[] = {
    {"cbr", CabrilloWrite},
    {"adi", AdifWrite},
};

// Writes every format of the log, the Cabrillo log with the operator's header lines; the lines left
// out of them are named in one line (on standard error with print, else after the program's end). A
// header file that cannot be read leaves the Cabrillo log unwritten.
bool ExportWriteFiles(const ExportLog& plain, const char* baseName, bool print) {
    int headerError = ExportReadHeader(&ExportHeader);
    ExportLog log = plain;
    log.header = &ExportHeader;
    if (ExportHeader.report[0]) {
        if (print) fprintf(stderr, "%s: %s\n", log.program, ExportHeader.report);
        else ProgramAfterExitNote(ExportHeader.report);
    }
    bool all = true;
    for (const auto& format : ExportFormats) {
        char name[FileNameMax + 1];
        snprintf(name, sizeof name, "%s.%s", baseName, format.extension);
        if (headerError && format.write == CabrilloWrite) {  // the old one stays; the line above says why
            NoteUnwritten(name, headerError);
            all = false;
            continue;
        }
        ReportFile r;
        bool written = ReportFileStart(&r, name);
        if (written) {
            format.write(log, ReportFileSink, &r);
            written = ReportFileFinish(&r);
        }
        if (written && print) printf("%s: %d QSO%s\n", name, log.count, log.count == 1 ? "" : "s");
        all = all && written;
    }
    if (print) fflush(stdout);
    return all;
}

// Notes every export file of base as not written.
void ExportNoteUnwritten(const char* baseName, int error) {
    for (const auto& format : ExportFormats) {
        char name[FileNameMax + 1];
        snprintf(name, sizeof name, "%s.%s", baseName, format.extension);
        NoteUnwritten(name, error);
    }
}

// The reason and the exit code of a --export.
int ExportCommandResult(const char* program, int readError, const char* name, bool written) {
    if (readError) {
        fprintf(stderr, "%s: cannot read the log %s (%s)\n", program, name, FileErrorText(readError));
        return 2;
    }
    if (written) return 0;
    char report[UnwrittenLineMax + 1];
    UnwrittenReport(report, sizeof report);
    fprintf(stderr, "%s: %s\n", program, report);
    return 1;
}
