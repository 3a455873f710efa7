// The ten-minute rate meter: QSOs per hour over the last ten minutes, a bar per ten-minute block.
#include <stdio.h>
#include <string.h>

#include "console/console.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/state.h"
#include "platform/screen.h"

enum {
    RateSlots = 10,       // counters 1-10 are the last ten minutes
    RateCounterLast = 11, // the counters run 1-11
    BarRows = 8,          // rows 4-11 can show a bar; more pairs scroll off the top
    GlyphFullBlock = 219,
    GlyphHalfBlock = 220,
    GlyphArrowRight = 26,
    GlyphArrowLeft = 27,
    GlyphLine = 196,
};

// Keeps a meter index inside its range.
static int Guard(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// Draws the bar of a block (1-6) for a rate: a full block per 20 QSOs/hour, a half block on top per 10 left.
static void DrawBar(int block, int rate, int colour) {
    block = Guard(block, 1, 6);
    OpenWindow(3 * block + 1, 4, 3 * block + 2, 12, 1, colour);
    ScreenGotoXY(1, 9);
    // Each pair fills the bottom row and scrolls the bar up one row, so row 12 stays empty.
    if (rate % 20 > 9) {
        ScreenPutChar(GlyphHalfBlock);
        ScreenPutChar(GlyphHalfBlock);
    }
    int full = rate / 20 > BarRows ? BarRows : rate / 20;
    for (int i = 0; i < full; i++) {
        ScreenPutChar(GlyphFullBlock);
        ScreenPutChar(GlyphFullBlock);
    }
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

// The rate number and bars, at each new minute (after the clock has set the slot and block).
void ShowRate() {
    int sum = 0;
    for (int i = 1; i <= RateSlots; i++) sum += Rate.counters[i];
    int rate = 6 * sum;
    Rate.slot = Guard(Rate.slot, 1, RateCounterLast);
    Rate.counters[Rate.slot] = 0;

    OpenWindow(16, 2, 21, 2, 1, 7);
    char text[16];
    snprintf(text, sizeof text, "%4d", rate);
    ScreenWriteText(text);

    Rate.block = Guard(Rate.block, 1, 6);
    DrawBar(Rate.block, rate, 6);
    if (Rate.block != Rate.previousBlock) {
        if (Rate.previousBlock >= 1 && Rate.previousBlock <= 6) DrawBar(Rate.previousBlock, rate, 7);
        Rate.previousBlock = Rate.block;
    }
    DrawAxis();
    PlaceEntryCursor();
}

// A new minute: the minutes skipped since the last step (a screen that held the keyboard) are
// emptied, since their counters still hold QSOs of ten or more minutes ago; then the meter redraws.
void StepRateMinute(long stamp, int minute) {
    minute = Guard(minute, 0, 59);
    if (Rate.lastStamp >= 0) {
        long gap = stamp - Rate.lastStamp;
        if (gap < 0 || gap > RateSlots) {
            memset(Rate.counters, 0, sizeof Rate.counters);
        } else {
            for (long k = 1; k < gap; k++) Rate.counters[((minute - k) % RateSlots + RateSlots) % RateSlots + 1] = 0;
        }
    }
    Rate.lastStamp = stamp;
    Rate.slot = minute % RateSlots + 1;
    Rate.block = minute / 10 + 1;
    ShowRate();
}

// A deleted QSO leaves the meter: its minute's counter loses one while that minute is among the
// last ten (the meter shows the change at its next minute, as it shows every QSO).
void ForgetRateQso(long qsoStamp) {
    long age = Rate.lastStamp - qsoStamp;
    if (Rate.lastStamp < 0 || age < 0 || age >= RateSlots) return;
    int slot = (int)(qsoStamp % RateSlots) + 1;
    if (Rate.counters[slot] > 0) Rate.counters[slot]--;
}
