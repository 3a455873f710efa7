// The clock on the entry line: time texts, new hours and quarter hours, the minute step of
// the rate meter, the date text; and the sent number.
#include "qralog/core/clock.h"

#include <stdio.h>
#include <string.h>

#include "console/console.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "qralog/core/entry.h"
#include "qralog/core/scoring.h"
#include "qralog/core/state.h"

namespace qra {

enum { EntryRow = 21, HourColumn = 12, MinuteColumn = 15, SecondColumn = 18, SentColumn = 34, RateSlots = 10 };

/* ---------------------------------------------------------------- helpers */

// Writes a text on the entry line at a screen column, blue on light grey.
static void WriteOnEntryRow(int column, const char* text) {
    ScreenWindow(1, 1, ScreenCols, ScreenRows);
    ScreenTextBackground(7);
    ScreenTextColor(1);
    ScreenGotoXY(column, EntryRow);
    ScreenWriteText(text);
}

// A value 0-99 as two digits.
static void TwoDigits(int value, char out[3]) { snprintf(out, 3, "%02d", value < 0 ? 0 : value % 100); }

// The day of a date as one number.
static long DayNumber(const WallTime& t) { return (long)t.year * 10000 + t.month * 100 + t.day; }

/* ------------------------------------------------------------------- date */

// The date text and year text from the system date.
void ReadQraDate() {
    WallTime now;
    ClockNow(&now);
    DateTextOf(&now, QraTexts.dateText, QraTexts.yearText);
    QraClock.dateRead = DayNumber(now);
}

/* -------------------------------------------------------------- the minute */

// A new minute for the rate meter: minutes skipped since the last step (a screen held the
// keyboard) are emptied, since their counters hold QSOs of ten or more minutes ago.
static void StepRateMinute(long stamp, int minute) {
    if (QraRate.lastStamp >= 0) {
        long gap = stamp - QraRate.lastStamp;
        if (gap < 0 || gap > RateSlots) memset(QraRate.counters, 0, sizeof QraRate.counters);
        else
            for (long k = 1; k < gap; k++)
                QraRate.counters[((minute - k) % RateSlots + RateSlots) % RateSlots + 1] = 0;
    }
    QraRate.lastStamp = stamp;
    QraRate.slot = minute % RateSlots + 1;
    QraRate.column = minute / 10 + 1;
    RateMeter();
}

/* ------------------------------------------------------------------ clock */

// Reads the time and shows it; new hours and quarter hours start tours, new minutes step the rate meter.
void ClockTick() {
    WallTime now;
    ClockNow(&now);
    int h = now.hour >= 0 && now.hour <= 23 ? now.hour : 0;
    int m = now.minute >= 0 && now.minute <= 59 ? now.minute : 0;
    int s = now.second >= 0 && now.second <= 59 ? now.second : 0;
    // The date changes at midnight, also when a screen held the keyboard across it.
    if (DayNumber(now) != QraClock.dateRead) ReadQraDate();
    if (h != QraTour.lastHour) {
        QraTour.lastHour = h;
        TwoDigits(h, QraTexts.hourText);
        WriteOnEntryRow(HourColumn, QraTexts.hourText);
        StartTour(true);
    }
    // The minute step also runs when a whole hour passed unseen, so the time text follows the hour.
    long stamp = MinuteStampOf(&now);
    bool newMinute = stamp != QraRate.lastStamp;
    if (m != QraTour.lastMinute || QraClock.forceMinute || newMinute) {
        QraClock.forceMinute = false;
        if (IsNewQuarter(m, QraTour.lastMinute)) StartTour(true);
        QraTour.lastMinute = m;
        TwoDigits(m, QraTexts.minuteText);
        snprintf(QraTexts.timeText, sizeof QraTexts.timeText, "%s:%s", QraTexts.hourText, QraTexts.minuteText);
        if (newMinute) StepRateMinute(stamp, m);
        WriteOnEntryRow(MinuteColumn, QraTexts.minuteText);
    }
    if (s != QraClock.lastSecond) {
        QraClock.lastSecond = s;
        TwoDigits(s, QraTexts.secondText);
        WriteOnEntryRow(SecondColumn, QraTexts.secondText);
    }
    RestoreCursor();
}

/* ------------------------------------------------------------ sent number */

// The text of a sent number: "00" in front of 0-9, "0" in front of 10-99, at most 3 characters.
void SentTextOf(unsigned number, char out[4]) {
    char digits[16];
    const char* front = number <= 9 ? "00" : number <= 99 ? "0" : "";
    snprintf(digits, sizeof digits, "%s%u", front, number);
    snprintf(out, 4, "%.3s", digits);
}

// Steps the sent number (16-bit) by +1 or -1, or keeps it with 0; shows its text at column 34. It never
// goes below 0: the step down that shows a chosen 0 one lower before the first pass is held at 0, and the
// first pass's step up gives it back, so a chosen 0 is the first QSO's number as any other number is.
void ShowSentNumber(int step) {
    if (step < 0 && QraStation.sentNumber == 0) {
        QraStation.sentHeldAtZero = true;
    } else if (step > 0 && QraStation.sentHeldAtZero) {
        QraStation.sentHeldAtZero = false;
    } else {
        if (step != 0) QraStation.sentHeldAtZero = false;
        QraStation.sentNumber = (QraStation.sentNumber + (unsigned)step) & 0xFFFFu;
    }
    SentTextOf(QraStation.sentNumber, QraStation.sentText);
    char shown[8];
    snprintf(shown, sizeof shown, "%-3s", QraStation.sentText);
    WriteOnEntryRow(SentColumn, shown);
    RestoreCursor();
}

}  // namespace qra
