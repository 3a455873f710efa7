// Readable pictures of the screen model for golden comparisons: frame bytes become
// their box-drawing glyphs, attributes become letters of a legend.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/screen.h"

// The box-drawing glyph (UTF-8) of a line-drawing byte, or the byte itself when it is plain ASCII.
inline std::string GlyphOf(uint8_t ch) {
    static const std::pair<uint8_t, const char*> glyphs[] = {
        {179, "│"}, {184, "╕"}, {186, "║"}, {187, "╗"}, {188, "╝"}, {191, "┐"}, {192, "└"}, {196, "─"},
        {200, "╚"}, {201, "╔"}, {205, "═"}, {211, "╙"}, {213, "╒"}, {217, "┘"}, {218, "┌"},
    };
    for (auto& g : glyphs)
        if (g.first == ch) return g.second;
    if (ch >= 32 && ch < 127) return std::string(1, (char)ch);
    return "{" + std::to_string(ch) + "}";
}

// Columns from..to of a screen row of the model as a picture.
inline std::string RowPicture(int row, int from, int to) {
    std::string out;
    for (int c = from; c <= to; c++) out += GlyphOf(ScreenCharAt(c, row));
    return out;
}

// A legend letter for each attribute a picture may meet.
using AttrLegend = std::vector<std::pair<char, uint8_t>>;

// Columns from..to of a screen row's attributes as legend letters ('?' for one not in the legend).
inline std::string AttrPicture(int row, int from, int to, const AttrLegend& legend) {
    std::string out;
    for (int c = from; c <= to; c++) {
        char letter = '?';
        for (auto& l : legend)
            if (l.second == ScreenAttrAt(c, row)) letter = l.first;
        out += letter;
    }
    return out;
}

// The PC attribute of a foreground and background colour (foreground above 15 blinks).
inline uint8_t AttrOf(int foreground, int background) {
    return (uint8_t)((foreground > 15 ? 0x80 : 0) | ((background & 7) << 4) | (foreground & 15));
}

// A piece of picture repeated count times.
inline std::string Rep(const char* piece, int count) {
    std::string out;
    for (int i = 0; i < count; i++) out += piece;
    return out;
}

// Fills the whole screen with a repeated text in light grey on black, so tests see what is kept.
inline void FillScreen(const char* pattern) {
    ScreenInit();
    std::string p(pattern);
    for (int r = 1; r <= ScreenRows; r++)
        for (int c = 1; c <= ScreenCols; c++)
            Screen.cells[r - 1][c - 1] = ScreenCell{(uint8_t)p[(c - 1) % p.size()], 0x07};
}

// Expects rows top.. of columns from..to to show the text rows and the attribute rows.
inline void ExpectRows(int top, int from, int to, const std::vector<std::string>& texts,
                       const std::vector<std::string>& attrs, const AttrLegend& legend) {
    for (size_t i = 0; i < texts.size(); i++)
        EXPECT_EQ(RowPicture(top + (int)i, from, to), texts[i]) << "text of row " << top + (int)i;
    for (size_t i = 0; i < attrs.size(); i++)
        EXPECT_EQ(AttrPicture(top + (int)i, from, to, legend), attrs[i]) << "attributes of row " << top + (int)i;
}
