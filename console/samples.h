// The sample lists built into the programs: --init writes them into a new contest folder.
#pragma once

// One sample file: its name in the folder and its bytes.
struct SampleFile {
    const char* name;   // "Texts.lst"
    const char* bytes;  // the whole file, CR LF line ends
    int size;           // bytes in it
};

// The samples, as demo/ keeps them.
extern const SampleFile SamplePoints;    // Points.lst: points by received category
extern const SampleFile SampleStations;  // Stns.lst: known calls and their short codes
extern const SampleFile SampleTexts;     // Texts.lst: the CW messages

// Writes each sample of list (ended by nullptr) into the current folder, never over anything there:
// one line on standard output per file written or kept. A file that cannot be written is one line
// on standard error and ends the writing. Returns the exit code: 0, or 1 after a failure.
int SamplesWriteInto(const char* program, const SampleFile* const* list);
