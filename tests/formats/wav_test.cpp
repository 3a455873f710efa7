// The WAV reader of the voice keyer's messages: the files writers really make (extra chunks, an
// extensible format, lengths left unfinished, a file cut short) are read for what they hold, and every
// file that is no playable message is refused with its reason.
#include <gtest/gtest.h>
#include <stdint.h>

#include <string>

#include "formats/wav.h"

namespace {

// A little-endian number as bytes.
std::string Le(uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += (char)(v >> (8 * i) & 0xFF);
    return s;
}

// A chunk: its name, its length (the bytes' own unless given) and its bytes, padded to even.
std::string Chunk(const char* name, const std::string& bytes, int64_t length = -1) {
    std::string c = std::string(name, 4) + Le(length < 0 ? (uint32_t)bytes.size() : (uint32_t)length, 4) + bytes;
    if (bytes.size() & 1) c += '\0';
    return c;
}

// A plain "fmt " chunk's bytes.
std::string Format(int tag, int channels, int rate, int bits, int align = -1) {
    int a = align < 0 ? channels * bits / 8 : align;
    return Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * a, 4) + Le(a, 2) + Le(bits, 2);
}

// An extensible "fmt " chunk's bytes, of integer PCM unless the sub-format's tag says otherwise.
std::string Extensible(int channels, int rate, int subTag = 1) {
    static const char tail[] = "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71";
    return Format(0xFFFE, channels, rate, 16) + Le(22, 2) + Le(16, 2) + Le(channels == 2 ? 3 : 4, 4) + Le(subTag, 2) +
           std::string(tail, 14);
}

// A whole file of chunks.
std::string Riff(const std::string& chunks) { return "RIFF" + Le(4 + (uint32_t)chunks.size(), 4) + "WAVE" + chunks; }

// The frames of silence.
std::string Frames(int frames, int channels) { return std::string((size_t)frames * channels * 2, '\0'); }

// What the reader says of a file: "rate/channels/frames@offset", or the reason.
std::string Said(const std::string& file) {
    WavInfo info;
    char why[80];
    if (!WavReadBytes((const uint8_t*)file.data(), file.size(), &info, why, sizeof why)) return why;
    return std::to_string(info.rate) + "/" + std::to_string(info.channels) + "/" + std::to_string(info.frames) + "@" +
           std::to_string(info.dataOffset);
}

}  // namespace

TEST(WavReader, ReadsTheFilesWritersMake) {
    const std::string fmt = Chunk("fmt ", Format(1, 1, 16000, 16));
    const struct {
        const char* what;
        std::string file;
        const char* said;
    } cases[] = {
        {"plain mono", Riff(fmt + Chunk("data", Frames(100, 1))), "16000/1/100@44"},
        {"stereo 48 kHz", Riff(Chunk("fmt ", Format(1, 2, 48000, 16)) + Chunk("data", Frames(10, 2))), "48000/2/10@44"},
        {"8 kHz, the lowest", Riff(Chunk("fmt ", Format(1, 1, 8000, 16)) + Chunk("data", Frames(3, 1))), "8000/1/3@44"},
        {"a LIST chunk first, odd-sized (padded)", Riff(Chunk("LIST", "INFOabc") + fmt + Chunk("data", Frames(5, 1))),
         "16000/1/5@60"},
        {"the data before the format", Riff(Chunk("data", Frames(4, 1)) + fmt), "16000/1/4@20"},
        {"a fact chunk and a longer fmt chunk", Riff(Chunk("fmt ", Format(1, 1, 22050, 16) + Le(0, 2)) +
                                                     Chunk("fact", Le(7, 4)) + Chunk("data", Frames(7, 1))),
         "22050/1/7@58"},
        {"extensible PCM", Riff(Chunk("fmt ", Extensible(2, 44100)) + Chunk("data", Frames(6, 2))), "44100/2/6@68"},
        {"a stream's unfinished length", Riff(fmt + Chunk("data", Frames(9, 1), 0xFFFFFFFF)), "16000/1/9@44"},
        {"cut short in the data", Riff(fmt + Chunk("data", Frames(50, 1), 1000)), "16000/1/50@44"},
        {"cut in the middle of a frame", Riff(fmt + Chunk("data", Frames(50, 1), 1000)) + "x", "16000/1/50@44"},
        {"a chunk after the data", Riff(fmt + Chunk("data", Frames(2, 1)) + Chunk("LIST", "xy")), "16000/1/2@44"},
    };
    for (auto& c : cases) EXPECT_EQ(Said(c.file), c.said) << c.what;
}

TEST(WavReader, RefusesWhatIsNoPlayableMessage) {
    const std::string data = Chunk("data", Frames(10, 1));
    const struct {
        const char* what;
        std::string file;
        const char* said;
    } cases[] = {
        {"empty", "", "not a WAV file"},
        {"text", "F1: CQ CQ de QQ1ABC\r\n", "not a WAV file"},
        {"RIFF of another kind", "RIFF" + Le(4, 4) + "AVI " + Chunk("fmt ", Format(1, 1, 8000, 16)) + data,
         "not a WAV file"},
        {"no data chunk", Riff(Chunk("fmt ", Format(1, 1, 8000, 16))), "not a WAV file"},
        {"no fmt chunk", Riff(data), "not a WAV file"},
        {"a fmt chunk too short", Riff(Chunk("fmt ", Le(1, 2) + Le(1, 2)) + data), "not a WAV file"},
        {"a chunk longer than the file", Riff(Chunk("LIST", "ab", 0x7FFFFFF0) + Chunk("fmt ", Format(1, 1, 8000, 16)) + data),
         "not a WAV file"},
        {"8-bit", Riff(Chunk("fmt ", Format(1, 1, 8000, 8)) + data), "not a 16-bit PCM WAV file"},
        {"24-bit", Riff(Chunk("fmt ", Format(1, 1, 8000, 24)) + data), "not a 16-bit PCM WAV file"},
        {"float", Riff(Chunk("fmt ", Format(3, 1, 8000, 32)) + data), "not a 16-bit PCM WAV file"},
        {"A-law", Riff(Chunk("fmt ", Format(6, 1, 8000, 16)) + data), "not a 16-bit PCM WAV file"},
        {"frames of the wrong size", Riff(Chunk("fmt ", Format(1, 2, 8000, 16, 2)) + data), "not a 16-bit PCM WAV file"},
        {"extensible float", Riff(Chunk("fmt ", Extensible(1, 8000, 3)) + data), "not a 16-bit PCM WAV file"},
        {"extensible cut short", Riff(Chunk("fmt ", Format(0xFFFE, 1, 8000, 16)) + data), "not a 16-bit PCM WAV file"},
        {"3 channels", Riff(Chunk("fmt ", Format(1, 3, 8000, 16)) + data), "3 channels (mono or stereo only)"},
        {"no channels", Riff(Chunk("fmt ", Format(1, 0, 8000, 16)) + data), "0 channels (mono or stereo only)"},
        {"96 kHz", Riff(Chunk("fmt ", Format(1, 1, 96000, 16)) + data), "96000 Hz (8000-48000 only)"},
        {"4 kHz", Riff(Chunk("fmt ", Format(1, 1, 4000, 16)) + data), "4000 Hz (8000-48000 only)"},
        {"no frames", Riff(Chunk("fmt ", Format(1, 1, 8000, 16)) + Chunk("data", "")), "holds no sound"},
        {"less than a frame", Riff(Chunk("fmt ", Format(1, 2, 8000, 16)) + Chunk("data", "abc")), "holds no sound"},
    };
    for (auto& c : cases) EXPECT_EQ(Said(c.file), c.said) << c.what;
}

TEST(WavReader, EveryCutOfAFileIsReadOrRefusedNeverOverrun) {
    // Each prefix of a file with a LIST chunk: before the data chunk's header it is no WAV file, from
    // there on it holds the frames that made it into the prefix (none at first).
    std::string file = Riff(Chunk("LIST", "INFOab") + Chunk("fmt ", Format(1, 2, 8000, 16)) + Chunk("data", Frames(8, 2)));
    size_t dataAt = 12 + 14 + 24 + 8;
    for (size_t n = 0; n <= file.size(); n++) {
        std::string said = Said(file.substr(0, n));
        if (n < dataAt) EXPECT_EQ(said, "not a WAV file") << n;
        else if (n < dataAt + 4) EXPECT_EQ(said, "holds no sound") << n;
        else EXPECT_EQ(said, "8000/2/" + std::to_string((n - dataAt) / 4) + "@" + std::to_string(dataAt)) << n;
    }
}
