// --init: the sample lists written into the current folder, whole, beside what is kept there.
#include "console/samples.h"

#include <errno.h>
#include <stdio.h>

#include "platform/files.h"

// Writes one sample as a new file; false with FileError() when it could not be written whole,
// and then the piece that was written is gone again.
static bool SampleWrite(const SampleFile& sample) {
    TextFile f;
    if (!FileCreateNew(&f, sample.name)) return false;
    bool ok = FileWrite(&f, sample.bytes, sample.size) && FileSync(&f);
    int error = FileError();
    ok = FileClose(&f) && ok;
    if (!error) error = FileError();
    if (ok) return true;
    FileDelete(sample.name);
    FileSetError(error ? error : EIO);
    return false;
}

// Writes the samples that are not in the folder yet and names the ones it kept.
int SamplesWriteInto(const char* program, const SampleFile* const* list) {
    for (const SampleFile* const* s = list; *s; s++) {
        const SampleFile& sample = **s;
        if (SampleWrite(sample)) {
            printf("%s: %s written\n", program, sample.name);
        } else if (FileError() == EEXIST) {
            printf("%s: %s kept: there is one already\n", program, sample.name);
        } else {
            fflush(stdout);
            fprintf(stderr, "%s: cannot write %s (%s)\n", program, sample.name, FileErrorText(FileError()));
            return 1;
        }
    }
    return 0;
}
