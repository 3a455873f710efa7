// The RIFF WAV reader of the voice keyer's messages: "RIFF" <size> "WAVE", then chunks of a four-letter
// name, a 32-bit little-endian length and the bytes (padded to an even length). The "fmt " chunk says
// how the frames are coded, the "data" chunk holds them; every other chunk (LIST, fact, cue ...) is
// stepped over. Writers often leave the lengths of a stream they never finished at 0xFFFFFFFF or at
// what they meant to write: the frames are what the file really holds.
#include "formats/wav.h"

#include <stdio.h>
#include <string.h>

enum {
    WavFormatPcm = 1,              // the format tag of integer PCM
    WavFormatExtensible = 0xFFFE,  // the tag of WAVE_FORMAT_EXTENSIBLE: the format is in its sub-format
    WavChunksMax = 4096,           // chunks looked at before the data at most: a file of tiny chunks ends the walk
};

// The sub-format of integer PCM in an extensible "fmt " chunk, after its first two bytes (the tag).
static const uint8_t WavPcmGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// A 16- or 32-bit little-endian number.
static uint32_t WavLe(const uint8_t* at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = v << 8 | at[i];
    return v;
}

/* ----------------------------------------------------------- the chunks */

// What the walk found.
struct WavChunks {
    bool haveFormat, haveData;
    uint8_t format[40];       // the "fmt " chunk's first bytes
    uint32_t formatSize;      // its length
    uint64_t dataOffset;      // the "data" chunk's bytes
    uint64_t dataSize;        // as long as the file holds them
};

// Walks the chunks after the RIFF header until both the format and the data are found.
static void WavWalk(WavReadAt readAt, void* source, uint64_t fileSize, WavChunks* c) {
    uint64_t at = 12;
    for (int n = 0; n < WavChunksMax && at + 8 <= fileSize && !(c->haveFormat && c->haveData); n++) {
        uint8_t head[8];
        if (!readAt(source, at, head, 8)) return;
        uint64_t size = WavLe(head + 4, 4), body = at + 8;
        if (memcmp(head, "fmt ", 4) == 0 && !c->haveFormat) {
            c->formatSize = (uint32_t)size;
            size_t want = size < sizeof c->format ? (size_t)size : sizeof c->format;
            if (want < 16 || !readAt(source, body, c->format, want)) return;
            c->haveFormat = true;
        } else if (memcmp(head, "data", 4) == 0 && !c->haveData) {
            c->haveData = true;
            c->dataOffset = body;
            c->dataSize = size < fileSize - body ? size : fileSize - body;
        }
        at = body + size + (size & 1);
    }
}

/* -------------------------------------------------------------- reading */

// True when the format chunk codes 16-bit integer PCM with whole frames of its channels.
static bool WavIsPcm16(const WavChunks& c) {
    uint32_t tag = WavLe(c.format, 2), channels = WavLe(c.format + 2, 2);
    uint32_t align = WavLe(c.format + 12, 2), bits = WavLe(c.format + 14, 2);
    if (tag == WavFormatExtensible) {
        if (c.formatSize < 40 || WavLe(c.format + 24, 2) != WavFormatPcm) return false;
        if (memcmp(c.format + 26, WavPcmGuidTail, sizeof WavPcmGuidTail) != 0) return false;
    } else if (tag != WavFormatPcm) {
        return false;
    }
    return bits == 16 && (channels == 0 || align == channels * 2);
}

// Reads the header of a message file.
bool WavRead(WavReadAt readAt, void* source, uint64_t fileSize, WavInfo* info, char* why, size_t cap) {
    uint8_t riff[12];
    WavChunks c;
    memset(&c, 0, sizeof c);
    if (fileSize >= 12 && readAt(source, 0, riff, 12) && memcmp(riff, "RIFF", 4) == 0 && memcmp(riff + 8, "WAVE", 4) == 0)
        WavWalk(readAt, source, fileSize, &c);
    int channels = c.haveFormat ? (int)WavLe(c.format + 2, 2) : 0;
    long rate = c.haveFormat ? (long)WavLe(c.format + 4, 4) : 0;
    char reason[64] = "";
    if (!c.haveFormat || !c.haveData) snprintf(reason, sizeof reason, "not a WAV file");
    else if (!WavIsPcm16(c)) snprintf(reason, sizeof reason, "not a 16-bit PCM WAV file");
    else if (channels < 1 || channels > 2) snprintf(reason, sizeof reason, "%d channels (mono or stereo only)", channels);
    else if (rate < WavRateMin || rate > WavRateMax) snprintf(reason, sizeof reason, "%ld Hz (8000-48000 only)", rate);
    else if (c.dataSize < (uint64_t)channels * 2) snprintf(reason, sizeof reason, "holds no sound");
    if (cap > 0) snprintf(why, cap, "%s", reason);
    if (reason[0]) return false;
    info->rate = (int)rate;
    info->channels = channels;
    info->dataOffset = c.dataOffset;
    info->frames = c.dataSize / ((uint64_t)channels * 2);
    return true;
}

// Bytes in memory, as a file.
struct WavBytes {
    const uint8_t* bytes;
    size_t size;
};

// Reads from bytes in memory.
static bool WavReadFromBytes(void* source, uint64_t offset, void* buf, size_t n) {
    const WavBytes* b = (const WavBytes*)source;
    if (offset > b->size || n > b->size - offset) return false;
    memcpy(buf, b->bytes + offset, n);
    return true;
}

// Reads the header of a file held in memory.
bool WavReadBytes(const uint8_t* bytes, size_t size, WavInfo* info, char* why, size_t cap) {
    WavBytes b = {bytes, size};
    return WavRead(WavReadFromBytes, &b, size, info, why, cap);
}
