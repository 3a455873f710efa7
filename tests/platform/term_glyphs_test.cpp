// The CP866 glyphs the terminal draws: printable, one cell wide, distinct, and
// the Cyrillic ones the same letters the key decoder turns typed UTF-8 into.
#include <gtest/gtest.h>
#include <locale.h>
#include <wchar.h>

#include <set>
#include <string>

#include "platform/keys.h"
#include "platform/term_glyphs.h"

namespace {

// The UTF-8 bytes of a character.
std::string Utf8Of(wchar_t wc) {
    uint32_t c = (uint32_t)wc;
    std::string out;
    if (c < 0x80) {
        out += (char)c;
    } else if (c < 0x800) {
        out += (char)(0xC0 | (c >> 6));
        out += (char)(0x80 | (c & 0x3F));
    } else {
        out += (char)(0xE0 | (c >> 12));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    }
    return out;
}

TEST(TermGlyphs, NoGlyphIsAControlCharacter) {
    for (int b = 0; b < 256; b++) {
        wchar_t g = TermGlyphs[b];
        EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << "byte " << b;
    }
}

TEST(TermGlyphs, EveryGlyphTakesOneCell) {
    ASSERT_TRUE(setlocale(LC_CTYPE, "C.UTF-8")) << "no C.UTF-8 locale";
    for (int b = 0; b < 256; b++) EXPECT_EQ(wcwidth(TermGlyphs[b]), 1) << "byte " << b;
    setlocale(LC_CTYPE, "C");
}

TEST(TermGlyphs, BytesShowDistinctGlyphsButNulIsBlank) {
    std::set<wchar_t> seen;
    for (int b = 1; b < 256; b++) EXPECT_TRUE(seen.insert(TermGlyphs[b]).second) << "byte " << b;
    EXPECT_EQ(TermGlyphs[0], L' ');
}

TEST(TermGlyphs, LineAndBlockBytesShowLineAndBlockCharacters) {
    for (int b = 176; b <= 223; b++) {
        wchar_t g = TermGlyphs[b];
        EXPECT_TRUE(g >= 0x2500 && g <= 0x259F) << "byte " << b;
    }
}

TEST(TermGlyphs, TypedCyrillicComesBackAsTheByteThatShowsIt) {
    for (int b = 128; b < 256; b++) {
        if (b >= 176 && b < 224) continue;  // lines and blocks
        if (b >= 248) continue;             // signs, no letters
        KeyQueueClear();
        KeyDecoderReset();
        std::string bytes = Utf8Of(TermGlyphs[b]);
        KeyDecoderFeed((const uint8_t*)bytes.data(), (int)bytes.size(), 1000);
        ASSERT_EQ(KeyQueueCount(), 1) << "byte " << b;
        EXPECT_EQ(KeyRead(), b);
    }
}

}  // namespace
