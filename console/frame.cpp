// Line frames, the framed box, the "OK?" prompt and the caption frame.
#include "console/frame.h"

#include <string.h>

#include "console/window.h"
#include "platform/screen.h"

/* ------------------------------------------------------------ line frames */

// The six glyphs of a closed line frame.
struct FrameGlyphs {
    uint8_t topLeft, horizontal, topRight, vertical, bottomLeft, bottomRight;
};

// The single-line frame: ┌ ─ ┐ │ └ ┘.
static const FrameGlyphs SingleGlyphs = {GlyphSingleTopLeft,    GlyphSingleHorizontal, GlyphSingleTopRight,
                                         GlyphSingleVertical,   GlyphSingleBottomLeft, GlyphSingleBottomRight};
// The double-line frame: ╔ ═ ╗ ║ ╚ ╝.
static const FrameGlyphs DoubleGlyphs = {GlyphDoubleTopLeft,    GlyphDoubleHorizontal, GlyphDoubleTopRight,
                                         GlyphDoubleVertical,   GlyphDoubleBottomLeft, GlyphDoubleBottomRight};

// Writes a glyph count times at the cursor (nothing when count is below 1).
static void PutRepeated(uint8_t glyph, int count) {
    for (int i = 0; i < count; i++) ScreenPutChar(glyph);
}

// One edge row of a frame: corner, the line over the columns between, corner.
static void PutEdgeRow(int left, int row, int right, uint8_t first, uint8_t line, uint8_t last) {
    ScreenGotoXY(left, row);
    ScreenPutChar(first);
    PutRepeated(line, right - left - 1);
    ScreenPutChar(last);
}

// A closed frame whose middle rows are the two verticals with spaces between.
static void DrawClosedFrame(int left, int top, int right, int bottom, int colour, const FrameGlyphs& g) {
    ScreenTextColor(colour);
    PutEdgeRow(left, top, right, g.topLeft, g.horizontal, g.topRight);
    for (int row = top + 1; row <= bottom - 1; row++) {
        ScreenGotoXY(left, row);
        ScreenPutChar(g.vertical);
        PutRepeated(' ', right - left - 1);  // the right edge stands right-aligned in right-left cells
        ScreenPutChar(g.vertical);
    }
    PutEdgeRow(left, bottom, right, g.bottomLeft, g.horizontal, g.bottomRight);
}

// Single-line frame on the window cells; the interior is cleared.
void DrawSingleFrame(int left, int top, int right, int bottom, int colour) {
    DrawClosedFrame(left, top, right, bottom, colour, SingleGlyphs);
}

// Double-line frame on the window cells; the interior is cleared.
void DrawDoubleFrame(int left, int top, int right, int bottom, int colour) {
    DrawClosedFrame(left, top, right, bottom, colour, DoubleGlyphs);
}

// Double top and left edges, single right and bottom edges; the interior is kept.
void DrawPanelFrame(int left, int top, int right, int bottom, int colour) {
    ScreenTextColor(colour);
    PutEdgeRow(left, top, right, GlyphDoubleTopLeft, GlyphDoubleHorizontal, GlyphSingleDownLeftDouble);
    for (int row = top + 1; row <= bottom - 1; row++) {
        ScreenGotoXY(left, row);
        ScreenPutChar(GlyphDoubleVertical);
        ScreenGotoXY(right, row);
        ScreenPutChar(GlyphSingleVertical);
    }
    PutEdgeRow(left, bottom, right, GlyphDoubleUpRightSingle, GlyphSingleHorizontal, GlyphSingleBottomRight);
}

/* ---------------------------------------------------------- caption frame */

// Three-row frame of width columns from the cursor (expected at (1,1)) for a two-line caption.
void DrawCaptionFrame(int width) {
    ScreenPutChar(GlyphSingleDownRightDouble);
    PutRepeated(GlyphDoubleHorizontal, width - 2);
    ScreenPutChar(GlyphSingleDownLeftDouble);
    ScreenNewLine();
    ScreenPutChar(GlyphSingleVertical);
    ScreenGotoXY(width, 2);
    ScreenPutChar(GlyphSingleVertical);
    ScreenNewLine();
    ScreenPutChar(GlyphSingleBottomLeft);
    PutRepeated(GlyphSingleHorizontal, width - 2);
    ScreenPutChar(GlyphSingleBottomRight);
}

/* -------------------------------------------------------- box and prompt */

// Longest prompt title; the rest is not shown.
enum { PromptTitleCapacity = 12 };

// Five-row double-framed box at (column,row); its three inner rows become the current window.
void DrawBox(int column, int row, int width, int background, int frameColour) {
    // One column more than the frame, so the frame's last corner is not the window's last cell.
    OpenWindow(column, row, column + width + 1, row + 4, background, frameColour);
    DrawDoubleFrame(1, 1, width + 1, 5, frameColour);
    OpenWindow(column + 2, row + 1, column + width - 2, row + 3, frameColour, 15);
}

// A box of width 18 with the title (first 12 characters) on its first inner row and "OK?" on its third.
void ShowPrompt(const char* title, int column, int row, int background, int frameColour) {
    char cut[PromptTitleCapacity + 1];
    strncpy(cut, title, PromptTitleCapacity);
    cut[PromptTitleCapacity] = 0;
    DrawBox(column, row, 18, background, frameColour);
    // Inside the box the colours are swapped: text in the outside background on the frame colour.
    WriteAt(4, 1, background, cut);
    WriteAt(7, 3, background, "OK?");
}
