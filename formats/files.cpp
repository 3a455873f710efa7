// The export files on disk: each format's lines go through the crash-safe rewrite of the quit's files.
#include "formats/files.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "console/report.h"
#include "formats/adif.h"
#include "formats/cabrillo.h"
#include "platform/clock.h"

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

// Opens the log, or its backup when the log is missing.
int ExportOpenLog(TextFile* f, const char* logName, const char* backupName, const char** name) {
    *name = logName;
    if (FileOpenRead(f, logName)) return 0;
    int error = FileError() ? FileError() : ENOENT;
    if (error != ENOENT || FileExists(logName)) return error;
    if (!FileOpenRead(f, backupName)) return error;  // neither: the log is reported missing
    *name = backupName;
    return 0;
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

/* -------------------------------------------------------------- the files */

// The formats by their file extension.
static const struct {
    const char* extension;
    void (*write)(const ExportLog& log, ExportLineSink sink, void* to);
} ExportFormats[] = {
    {"cbr", CabrilloWrite},
    {"adi", AdifWrite},
};

// Writes every format of the log.
bool ExportWriteFiles(const ExportLog& log, const char* baseName, bool print) {
    bool all = true;
    for (const auto& format : ExportFormats) {
        char name[FileNameMax + 1];
        snprintf(name, sizeof name, "%s.%s", baseName, format.extension);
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
