// Shared by the voice keyer's tests: WAV files made in the test, read back, and the marks of the
// headless device as text.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"

// A RIFF WAV of a tone: frames of channels at rate, bits per sample, format tag 1 (PCM) or 3 (float).
inline std::string Wav(int rate, int channels, int frames, int bits = 16, int format = 1) {
    int bytesPerFrame = channels * bits / 8;
    std::string data;
    for (int i = 0; i < frames * channels; i++) {
        int v = (i / channels) % 20 < 10 ? 8000 : -8000;
        for (int b = 0; b < bits / 8; b++) data += (char)(bits == 8 ? (v > 0 ? 200 : 50) : (v >> (8 * b)) & 0xFF);
    }
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; i++) s += (char)(v >> (8 * i) & 0xFF);
        return s;
    };
    return "RIFF" + le(36 + (uint32_t)data.size(), 4) + "WAVEfmt " + le(16, 4) + le(format, 2) + le(channels, 2) +
           le(rate, 4) + le(rate * bytesPerFrame, 4) + le(bytesPerFrame, 2) + le(bits, 2) + "data" +
           le((uint32_t)data.size(), 4) + data;
}

// The samples of a 16-bit mono WAV's data chunk (the header as VoiceFileWrite writes it: 44 bytes).
inline std::vector<int16_t> WavSamples(const std::string& bytes) {
    std::vector<int16_t> out;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        out.push_back((int16_t)((uint8_t)bytes[i] | (uint8_t)bytes[i + 1] << 8));
    return out;
}

// A little-endian number of a header.
inline uint32_t WavNumber(const std::string& bytes, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n && at + i < bytes.size(); i++) v |= (uint32_t)(uint8_t)bytes[at + i] << (8 * i);
    return v;
}

// The marks as "ms:value" texts, for readable comparisons.
inline std::string MarksText(const std::vector<HeadlessMark>& marks) {
    std::string s;
    for (auto& m : marks) {
        char one[32];
        snprintf(one, sizeof one, "%s%llu:%d", s.empty() ? "" : " ", (unsigned long long)(m.us / 1000), m.value);
        s += one;
    }
    return s;
}

