// The rate meter's bars and axis.
#include "console/meter.h"

#include <stdint.h>

#include "console/window.h"
#include "platform/screen.h"

enum {
    BarRows = 8,  // rows 4-11 show a bar; more pairs scroll off the top
    GlyphFullBlock = 219,
    GlyphHalfBlock = 220,
    GlyphArrowRight = 26,
    GlyphArrowLeft = 27,
    GlyphLine = 196,
};

// Writes one pair of glyphs on the bar's bottom row; filling the row scrolls the bar up one row.
static void MeterPutPair(uint8_t glyph) {
    ScreenPutChar(glyph);
    ScreenPutChar(glyph);
}

// Draws the bar of a block for a rate; row 12 stays empty because every pair scrolls the window.
void MeterDrawBar(int block, int rate, int colour) {
    if (block < 1) block = 1;
    if (block > 6) block = 6;
    if (rate < 0) rate = 0;
    OpenWindow(3 * block + 1, 4, 3 * block + 2, 12, 1, colour);
    ScreenGotoXY(1, 9);
    int full = rate / 20;
    bool half = rate % 20 >= 10;
    // Only the last eight pairs stay visible, so a taller bar is drawn as eight full blocks.
    if (full >= BarRows) {
        full = BarRows;
        half = false;
    }
    if (half) MeterPutPair(GlyphHalfBlock);
    for (int i = 0; i < full; i++) MeterPutPair(GlyphFullBlock);
}

// Writes the axis under the bars.
void MeterDrawAxis() {
    OpenWindow(2, 12, 21, 12, 1, 7);
    ScreenWriteText(" 0");
    ScreenPutChar(GlyphArrowLeft);
    for (int i = 0; i < 5; i++) ScreenPutChar(GlyphLine);
    ScreenWriteText("min");
    for (int i = 0; i < 5; i++) ScreenPutChar(GlyphLine);
    ScreenPutChar(GlyphArrowRight);
    ScreenWriteText("60");
}
