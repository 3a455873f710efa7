// The export files on disk: each format's lines go through the crash-safe rewrite of the quit's files.
#include "formats/files.h"

#include <stdio.h>

#include "console/report.h"
#include "formats/adif.h"
#include "formats/cabrillo.h"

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
