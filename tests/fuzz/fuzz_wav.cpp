// libFuzzer target for the WAV reader of the voice keyer's messages: any bytes are read or refused
// with a reason, and what is read lies wholly inside the bytes.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "formats/wav.h"

// Reads one input as a message file and checks what the reader says of it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WavInfo info;
    char why[80];
    if (!WavReadBytes(data, size, &info, why, sizeof why)) {
        if (!why[0]) abort();  // a refusal always says why
        return 0;
    }
    if (info.channels < 1 || info.channels > 2 || info.rate < WavRateMin || info.rate > WavRateMax || info.frames == 0)
        abort();
    if (info.dataOffset > size || info.frames * (uint64_t)info.channels * 2 > size - info.dataOffset) abort();
    return 0;
}
