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
};

// Keeps a meter index inside its range.
static int Guard(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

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
    MeterDrawBar(Rate.block, rate, 6);
    if (Rate.block != Rate.previousBlock) {
        if (Rate.previousBlock >= 1 && Rate.previousBlock <= 6) MeterDrawBar(Rate.previousBlock, rate, 7);
        Rate.previousBlock = Rate.block;
    }
    MeterDrawAxis();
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

// A QSO brought back counts in its minute's counter again while that minute is among the last ten.
void RememberRateQso(long qsoStamp) {
    long age = Rate.lastStamp - qsoStamp;
    if (Rate.lastStamp < 0 || age < 0 || age >= RateSlots) return;
    Rate.counters[(int)(qsoStamp % RateSlots) + 1]++;
}
