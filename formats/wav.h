// The RIFF WAV files of the voice keyer's messages: what a file holds, read from its chunks, and the
// reason when it is no message the keyer can play (16-bit PCM, mono or stereo, 8000-48000 Hz, not
// empty). The reader only walks the chunks through a read callback, so it never holds the file and
// never trusts a size the file gives beyond the file's own length.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum {
    WavRateMin = 8000,   // the sample rates a message may have
    WavRateMax = 48000,
};

// What a message file holds.
struct WavInfo {
    int rate;             // frames per second
    int channels;         // 1 or 2
    uint64_t dataOffset;  // where the first frame starts in the file
    uint64_t frames;      // the frames the file really holds (a data chunk cut short ends at the file's end)
};

// Reads n bytes at offset into buf; false when the file has not that many there (or cannot be read).
typedef bool (*WavReadAt)(void* source, uint64_t offset, void* buf, size_t n);

// Reads the header of a file of fileSize bytes through readAt. True with info for a playable message;
// false with the reason ("not a WAV file", "not a 16-bit PCM WAV file", "3 channels (mono or stereo
// only)", "96000 Hz (8000-48000 only)", "holds no sound") in why.
bool WavRead(WavReadAt readAt, void* source, uint64_t fileSize, WavInfo* info, char* why, size_t cap);
// The same for a file held whole in memory.
bool WavReadBytes(const uint8_t* bytes, size_t size, WavInfo* info, char* why, size_t cap);
