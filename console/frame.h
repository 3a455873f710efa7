// Line frames, the framed box, the "OK?" prompt and the caption frame.
//
// Frames take coordinates in the current window and keep its background: they
// set only the text colour. A colour above 15 gives a blinking frame.
#pragma once
#include <stdint.h>

// Line-drawing glyphs of the screen's code page.
enum FrameGlyph : uint8_t {
    GlyphSingleVertical = 179,          // │
    GlyphSingleDownLeftDouble = 184,    // ╕
    GlyphDoubleVertical = 186,          // ║
    GlyphDoubleTopRight = 187,          // ╗
    GlyphDoubleBottomRight = 188,       // ╝
    GlyphSingleTopRight = 191,          // ┐
    GlyphSingleBottomLeft = 192,        // └
    GlyphSingleHorizontal = 196,        // ─
    GlyphDoubleBottomLeft = 200,        // ╚
    GlyphDoubleTopLeft = 201,           // ╔
    GlyphDoubleHorizontal = 205,        // ═
    GlyphDoubleUpRightSingle = 211,     // ╙
    GlyphSingleDownRightDouble = 213,   // ╒
    GlyphSingleBottomRight = 217,       // ┘
    GlyphSingleTopLeft = 218,           // ┌
};

// Single-line frame on the window cells; the interior is cleared.
void DrawSingleFrame(int left, int top, int right, int bottom, int colour);
// Double-line frame on the window cells; the interior is cleared.
void DrawDoubleFrame(int left, int top, int right, int bottom, int colour);
// Double top and left edges, single right and bottom edges; the interior is kept.
void DrawPanelFrame(int left, int top, int right, int bottom, int colour);
// Three-row frame of width columns from the cursor (expected at (1,1)) for a two-line caption.
void DrawCaptionFrame(int width);
// Five-row double-framed box at (column,row); its three inner rows become the current window.
void DrawBox(int column, int row, int width, int background, int frameColour);
// A box of width 18 with the title (first 12 characters) on its first inner row and "OK?" on its third.
void ShowPrompt(const char* title, int column, int row, int background, int frameColour);
