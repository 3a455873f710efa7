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
};

// Keeps a meter index inside its range.
static int Guard(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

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
    MeterDrawBar(column, QraRate.rate, 6);
    if (column != QraRate.previousColumn) {
        if (QraRate.previousColumn >= 1 && QraRate.previousColumn <= 6)
            MeterDrawBar(QraRate.previousColumn, QraRate.rate, 7);
        QraRate.previousColumn = column;
    }
    MeterDrawAxis();
}

}  // namespace qra
