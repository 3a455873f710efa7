// Code page 866 as the PC's text screen shows it: the CP437 symbols for the
// control codes, ASCII, the Cyrillic letters, the box-drawing and block
// characters, and the Ukrainian and Belarusian letters with the signs at the end.
#include "platform/terminal/term_glyphs.h"

#include <string.h>

// Every byte's glyph, sixteen to a row.
const wchar_t TermGlyphs[256] = {
    // 0x00: NUL shows blank; then the CP437 symbols ☺☻♥♦♣♠•◘○◙♂♀♪♫☼
    L' ', 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    // 0x10: ►◄↕‼¶§▬↨↑↓→←∟↔▲▼
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20-0x7E: ASCII
    L' ', L'!', L'"', L'#', L'$', L'%', L'&', L'\'', L'(', L')', L'*', L'+', L',', L'-', L'.', L'/',
    L'0', L'1', L'2', L'3', L'4', L'5', L'6', L'7', L'8', L'9', L':', L';', L'<', L'=', L'>', L'?',
    L'@', L'A', L'B', L'C', L'D', L'E', L'F', L'G', L'H', L'I', L'J', L'K', L'L', L'M', L'N', L'O',
    L'P', L'Q', L'R', L'S', L'T', L'U', L'V', L'W', L'X', L'Y', L'Z', L'[', L'\\', L']', L'^', L'_',
    L'`', L'a', L'b', L'c', L'd', L'e', L'f', L'g', L'h', L'i', L'j', L'k', L'l', L'm', L'n', L'o',
    // 0x70: ... and 0x7F the house ⌂
    L'p', L'q', L'r', L's', L't', L'u', L'v', L'w', L'x', L'y', L'z', L'{', L'|', L'}', L'~', 0x2302,
    // 0x80-0x9F: А-Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // 0xA0-0xAF: а-п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    // 0xB0: ░▒▓│┤╡╢╖╕╣║╗╝╜╛┐
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    // 0xC0: └┴┬├─┼╞╟╚╔╩╦╠═╬╧
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    // 0xD0: ╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0-0xEF: р-я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    // 0xF0: ЁёЄєЇїЎў°∙·√№¤■ and the no-break space
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// Every byte's stand-in on a terminal not in UTF-8, sixteen to a row. The lines and blocks (0xB0-0xDF)
// and the degree, bullet and square signs are letters of the alternate character set: double lines
// become single ones, the shades the checkerboard "a", the blocks the solid "0". Cyrillic letters
// become their Latin transliteration in one letter, the CP437 symbols a character of like shape.
const char TermAsciiGlyphs[256] = {
    // 0x00: blank, then ☺☻♥♦♣♠•◘○◙♂♀♪♫☼
    ' ', 'o', 'o', '*', '*', '*', '*', '*', '#', 'o', '#', 'o', 'o', 'd', 'd', '*',
    // 0x10: ►◄↕‼¶§▬↨↑↓→←∟↔▲▼
    '>', '<', '|', '!', 'P', 'S', '-', '|', '^', 'v', '>', '<', 'L', '-', '^', 'v',
    // 0x20-0x7E: ASCII, and 0x7F the house
    ' ', '!', '"', '#', '$', '%', '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/',
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ':', ';', '<', '=', '>', '?',
    '@', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',
    'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '[', '\\', ']', '^', '_',
    '`', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o',
    'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '{', '|', '}', '~', '^',
    // 0x80: А-П, Р-Я
    'A', 'B', 'V', 'G', 'D', 'E', 'Z', 'Z', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
    'R', 'S', 'T', 'U', 'F', 'H', 'C', 'C', 'S', 'S', '\'', 'Y', '\'', 'E', 'U', 'A',
    // 0xA0: а-п
    'a', 'b', 'v', 'g', 'd', 'e', 'z', 'z', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p',
    // 0xB0: ░▒▓│┤╡╢╖╕╣║╗╝╜╛┐
    'a', 'a', 'a', 'x', 'u', 'u', 'u', 'k', 'k', 'u', 'x', 'k', 'j', 'j', 'j', 'k',
    // 0xC0: └┴┬├─┼╞╟╚╔╩╦╠═╬╧
    'm', 'v', 'w', 't', 'q', 'n', 't', 't', 'm', 'l', 'v', 'w', 't', 'q', 'n', 'v',
    // 0xD0: ╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀
    'v', 'w', 'w', 'm', 'm', 'l', 'l', 'n', 'n', 'j', 'l', '0', '0', '0', '0', '0',
    // 0xE0: р-я
    'r', 's', 't', 'u', 'f', 'h', 'c', 'c', 's', 's', '\'', 'y', '\'', 'e', 'u', 'a',
    // 0xF0: ЁёЄєЇїЎў, then ° (ACS), ∙ (ACS bullet), ·, √, №, ¤, ■ (ACS block) and the no-break space
    'E', 'e', 'E', 'e', 'I', 'i', 'U', 'u', 'f', '~', '.', 'v', 'N', '*', '0', ' ',
};

// True for the bytes drawn through the alternate character set.
bool TermGlyphIsAlternate(unsigned char b) { return (b >= 0xB0 && b <= 0xDF) || b == 0xF8 || b == 0xF9 || b == 0xFE; }

// True for the block characters: the rate meter's bars, the half blocks and the square sign.
bool TermGlyphIsBlock(unsigned char b) { return (b >= 0xDB && b <= 0xDF) || b == 0xFE; }

// True when a terminal's description lists a solid block ("0") in its alternate character set that
// the terminal may not draw: the Linux console's (TERM=linux and its variants), whose set, and that of
// every emulator that borrows its name, is the VT100's, in which "0" is the digit. Its blocks are
// drawn as "#".
bool TermBlockShownAsDigit(const char* termName) {
    return termName && strncmp(termName, "linux", 5) == 0;
}

// The character a block byte is drawn as on such a terminal.
char TermBlockStandIn() { return '#'; }
