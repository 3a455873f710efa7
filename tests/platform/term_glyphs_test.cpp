// The CP866 glyphs the terminal draws: printable, one cell wide, distinct, and
// the Cyrillic ones the same letters the key decoder turns typed UTF-8 into.
#include <gtest/gtest.h>
#include <locale.h>
#include <wchar.h>

#include <set>
#include <string>

#include "platform/keys.h"
#include "platform/terminal/term_glyphs.h"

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

namespace {

// The arms (u up, d down, l left, r right) of each box-drawing byte of CP866, read off its glyph.
const struct {
    int byte;
    const char* arms;
} BoxArms[] = {
    {0xB3, "ud"},  {0xB4, "udl"}, {0xB5, "udl"}, {0xB6, "udl"}, {0xB7, "dl"},  {0xB8, "dl"},  {0xB9, "udl"},
    {0xBA, "ud"},  {0xBB, "dl"},  {0xBC, "ul"},  {0xBD, "ul"},  {0xBE, "ul"},  {0xBF, "dl"},  {0xC0, "ur"},
    {0xC1, "ulr"}, {0xC2, "dlr"}, {0xC3, "udr"}, {0xC4, "lr"},  {0xC5, "udlr"}, {0xC6, "udr"}, {0xC7, "udr"},
    {0xC8, "ur"},  {0xC9, "dr"},  {0xCA, "ulr"}, {0xCB, "dlr"}, {0xCC, "udr"}, {0xCD, "lr"},  {0xCE, "udlr"},
    {0xCF, "ulr"}, {0xD0, "ulr"}, {0xD1, "dlr"}, {0xD2, "dlr"}, {0xD3, "ur"},  {0xD4, "ur"},  {0xD5, "dr"},
    {0xD6, "dr"},  {0xD7, "udlr"}, {0xD8, "udlr"}, {0xD9, "ul"}, {0xDA, "dr"},
};

// The arms of the VT100 alternate character set's line letters.
std::string ArmsOfAcs(char letter) {
    switch (letter) {
        case 'j': return "ul";
        case 'k': return "dl";
        case 'l': return "dr";
        case 'm': return "ur";
        case 'n': return "udlr";
        case 'q': return "lr";
        case 't': return "udr";
        case 'u': return "udl";
        case 'v': return "ulr";
        case 'w': return "dlr";
        case 'x': return "ud";
    }
    return "?";
}

}  // namespace

TEST(TermGlyphs, WithoutUtf8EveryByteIsOneAsciiCharacter) {
    for (int b = 0; b < 256; b++) {
        char c = TermAsciiGlyphs[b];
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << b;
        if (b >= 0x20 && b < 0x7F) {
            EXPECT_EQ(c, (char)b) << "ASCII stays itself";
        }
    }
    // Cyrillic letters keep their case; the alternate character set holds only its own letters.
    for (int b = 0x80; b <= 0x9F; b++) EXPECT_TRUE(TermAsciiGlyphs[b] < 'a') << "byte " << b;
    for (int b = 0xA0; b <= 0xAF; b++) EXPECT_TRUE(TermAsciiGlyphs[b] >= 'a' || TermAsciiGlyphs[b] == '\'') << b;
    for (int b = 0; b < 256; b++) {
        if (!TermGlyphIsAlternate((unsigned char)b)) continue;
        EXPECT_NE(std::string("jklmnqtuvwxa0f~").find(TermAsciiGlyphs[b]), std::string::npos) << "byte " << b;
    }
}

TEST(TermGlyphs, WithoutUtf8LinesKeepTheirShape) {
    // Double lines become single ones, but every corner, tee and cross keeps its arms.
    for (auto& box : BoxArms) {
        ASSERT_TRUE(TermGlyphIsAlternate((unsigned char)box.byte)) << box.byte;
        EXPECT_EQ(ArmsOfAcs(TermAsciiGlyphs[box.byte]), box.arms) << "byte " << std::hex << box.byte;
    }
    for (int b : {0xB0, 0xB1, 0xB2}) EXPECT_EQ(TermAsciiGlyphs[b], 'a');              // shades: the checkerboard
    for (int b : {0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xFE}) EXPECT_EQ(TermAsciiGlyphs[b], '0');  // blocks: solid
}

TEST(TermGlyphs, TheLinuxConsoleDrawsBlocksAsAHashNeverADigit) {
    // The Linux console's description lists "0" as its block, which its VT100 set shows as the digit.
    const struct { const char* term; bool hash; } cases[] = {
        {"linux", true}, {"linux-16color", true}, {"linux-c", true},
        {"xterm-256color", false}, {"rxvt-unicode", false}, {"screen", false}, {nullptr, false},
    };
    for (auto& c : cases) EXPECT_EQ(TermBlockShownAsDigit(c.term), c.hash) << (c.term ? c.term : "(unset)");
    int blocks = 0;
    for (int b = 0; b < 256; b++) {
        if (!TermGlyphIsBlock((unsigned char)b)) continue;
        blocks++;
        EXPECT_EQ(TermGlyphs[b] >= 0x2580 && TermGlyphs[b] <= 0x25A0, true) << "byte " << b;  // a block glyph
    }
    EXPECT_EQ(blocks, 6);
    char standIn = TermBlockStandIn();
    EXPECT_FALSE(standIn >= '0' && standIn <= '9');
    EXPECT_EQ(standIn, '#');
}
