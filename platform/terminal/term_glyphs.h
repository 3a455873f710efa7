// The glyphs of code page 866 as Unicode characters, for drawing the screen's cells.
#pragma once
#include <wchar.h>

// The character each CP866 byte shows on the PC screen; no entry is a control character.
extern const wchar_t TermGlyphs[256];

// How each CP866 byte shows on a terminal not in UTF-8: its nearest ASCII character, or for the line,
// block and a few sign characters the VT100 letter of the terminal's alternate character set.
extern const char TermAsciiGlyphs[256];
// True when a byte is drawn through the alternate character set (its TermAsciiGlyphs entry is an ACS letter).
bool TermGlyphIsAlternate(unsigned char b);
// True for the block characters (the rate meter's bars, the half blocks, the square sign).
bool TermGlyphIsBlock(unsigned char b);
// True when the terminal TERM names may show its alternate character set's block as the digit "0"
// (the Linux console's name): its blocks are drawn as TermBlockStandIn instead.
bool TermBlockShownAsDigit(const char* termName);
// What a block is drawn as where the alternate character set's block cannot be trusted.
char TermBlockStandIn();
