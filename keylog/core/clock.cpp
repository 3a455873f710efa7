// The clock on the entry line, the date, the tours it starts and the sent number.
#include "keylog/core/clock.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/state.h"
#include "keylog/store/logfile.h"
#include "platform/clock.h"
#include "platform/screen.h"

enum { EntryRow = 21, HourColumn = 12, MinuteColumn = 15, SecondColumn = 18, SentColumn = 34, SentMax = 65535 };

/* ------------------------------------------------------------------ helpers */

// Writes a text on the entry line at a screen column, blue on light grey.
static void WriteOnEntryLine(int column, const char* text) {
    ScreenWindow(1, 1, ScreenCols, ScreenRows);
    ScreenTextBackground(7);
    ScreenTextColor(1);
    ScreenGotoXY(column, EntryRow);
    ScreenWriteText(text);
}

// A value 0-99 as two digits.
static void TwoDigits(int value, char out[3]) { snprintf(out, 3, "%02d", value < 0 ? 0 : value % 100); }

// The quarter of the hour a minute lies in (minutes from 60 on lie in none of the four).
static int QuarterOf(int minute) { return minute / 15; }

// Starts an announced tour when hour:minute lies in another hour or quarter hour than the tour clock.
void StartTourByTime(int hour, int minute) {
    if (hour != Tour.lastHour || QuarterOf(minute) != QuarterOf(Tour.lastMinute)) StartNewTour(true);
}

/* -------------------------------------------------------------------- date */

// DateText and YearText from the system date.
void ReadDate() {
    WallTime now;
    ClockNow(&now);
    DateTextOf(&now, Texts.dateText, Texts.yearText);
    ClockShown.dateRead = (long)now.year * 10000 + now.month * 100 + now.day;
}

/* ------------------------------------------------------------------- clock */

// Shows the time, starts tours and runs the rate meter at each new minute (operating only).
void RefreshClock() {
    if (!Station.isOperating) return;
    WallTime now;
    ClockNow(&now);
    int h = now.hour < 0 || now.hour > 23 ? 0 : now.hour;
    int m = now.minute < 0 || now.minute > 59 ? 0 : now.minute;
    int s = now.second < 0 || now.second > 59 ? 0 : now.second;
    long stamp = MinuteStampOf(&now);
    bool first = ClockShown.firstRefresh;
    ClockShown.firstRefresh = false;

    if (first || h != Tour.lastHour) {
        // The date changes at midnight, also when a screen held the keyboard across it.
        long today = (long)now.year * 10000 + now.month * 100 + now.day;
        if (today != ClockShown.dateRead) ReadDate();
        TwoDigits(h, Texts.hourText);
        WriteOnEntryLine(HourColumn, Texts.hourText);
    }
    bool newMinute = first || stamp != Rate.lastStamp;
    if (newMinute || m != Tour.lastMinute) {
        TwoDigits(m, Texts.minuteText);
        if (newMinute) StepRateMinute(stamp, m);
        WriteOnEntryLine(MinuteColumn, Texts.minuteText);
    }
    if (s != ClockShown.lastSecond) {
        ClockShown.lastSecond = s;
        TwoDigits(s, ClockShown.secondText);
        WriteOnEntryLine(SecondColumn, ClockShown.secondText);
    }
    StartTourByTime(h, m);
    Tour.lastHour = h;
    Tour.lastMinute = m;
    PlaceEntryCursor();
}

/* ------------------------------------------------------------- sent number */

// Steps the sent number by +1 or -1 (never below 1), or takes it from the sent text with 0; redraws it.
void StepSentNumber(int step) {
    int number = Station.sentSerial;
    if (step == 0) {
        const char* rest = Texts.sentText[0] ? Texts.sentText + 1 : Texts.sentText;
        number = (int)strtol(rest, nullptr, 10);
    } else if (step > 0) {
        if (number < SentMax) number++;
    } else if (number > 1) {
        number--;
    }
    if (number < 0) number = 0;
    if (number > SentMax) number = SentMax;
    Station.sentSerial = number;
    MakeSentText(Station.category, number, Texts.sentText);
    char shown[6];
    PadText(Texts.sentText, 5, shown);
    WriteOnEntryLine(SentColumn, shown);
    PlaceEntryCursor();
}
