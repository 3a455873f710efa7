// The rate meter: QSOs per hour over the last ten minutes, as a number and a bar per
// ten-minute column of the hour.
#include <stdio.h>

#include "console/console.h"
#include "platform/screen.h"
#include "qralog/core/clock.h"
#include "qralog/core/state.h"

namespace qra {

enum {
    RateSlots = 10,        // counters 1-10 are the last ten minutes
    BarRows = 8,           // rows 4-11 show a bar; more pairs scroll off the top
    GlyphFullBlock = 219,
    GlyphHalfBlock = 220,
    GlyphArrowRight = 26,
    GlyphArrowLeft = 27,
    GlyphLine = 196,
};

// Keeps a meter index inside its range.
static int Guard(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// Writes one pair of glyphs on the bar's bottom row; filling the row scrolls the bar up one row.
static void PutPair(uint8_t glyph) {
    ScreenPutChar(glyph);
    ScreenPutChar(glyph);
}

// Draws the bar of a column (1-6): a full block per 20 QSOs an hour, a half block on top for 10 more.
static void DrawBar(int column, int rate, int colour) {
    column = Guard(column, 1, 6);
    OpenWindow(3 * column + 1, 4, 3 * column + 2, 12, 1, colour);
    ScreenGotoXY(1, 9);
    int full = rate / 20;
    bool half = rate % 20 >= 10;
    // Only the last eight pairs stay visible, so a taller bar is drawn as eight full blocks.
    if (full >= BarRows) {
        full = BarRows;
        half = false;
    }
    if (half) PutPair(GlyphHalfBlock);
    for (int i = 0; i < full; i++) PutPair(GlyphFullBlock);
}

// The axis under the bars: "0", an arrow left, a line, "min", a line, an arrow right and "60".
static void DrawAxis() {
    OpenWindow(2, 12, 21, 12, 1, 7);
    ScreenWriteText(" 0");
    ScreenPutChar(GlyphArrowLeft);
    for (int i = 0; i < 5; i++) ScreenPutChar(GlyphLine);
    ScreenWriteText("min");
    for (int i = 0; i < 5; i++) ScreenPutChar(GlyphLine);
    ScreenPutChar(GlyphArrowRight);
    ScreenWriteText("60");
}

// The rate of the ten minutes before this one, and the bars (after the clock set the slot and column).
void RateMeter() {
    int sum = 0;
    for (int i = 1; i <= RateSlots; i++) sum += QraRate.counters[i];
    QraRate.rate = 6 * sum;
    QraRate.counters[Guard(QraRate.slot, 1, 11)] = 0;

    ScreenWindow(1, 1, ScreenCols, ScreenRows);
    ScreenTextBackground(1);
    ScreenTextColor(7);
    ScreenGotoXY(17, 2);
    char text[16];
    snprintf(text, sizeof text, "%4d", QraRate.rate);
    ScreenWriteText(text);

    int column = Guard(QraRate.column, 1, 6);
    DrawBar(column, QraRate.rate, 6);
    if (column != QraRate.previousColumn) {
        if (QraRate.previousColumn >= 1 && QraRate.previousColumn <= 6)
            DrawBar(QraRate.previousColumn, QraRate.rate, 7);
        QraRate.previousColumn = column;
    }
    DrawAxis();
}

}  // namespace qra
