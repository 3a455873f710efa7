// The clock, the tours it starts, the date and time editors and the sent number.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "keylog/core/clock.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/state.h"
#include "keylog/core/worked.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "tests/keylog/support.h"

/* ------------------------------------------------------------------ clock */

TEST(Clock, NewQuarterOrHourStartsAnAnnouncedTour) {
    const struct {
        WallTime start;
        int clockHour, clockMinute;  // the tour clock before the first refresh
        int tourPoints;              // points of tour 1
        int waitMs;
        const char* result;  // tour, hour:minute, the worked flag on 1.8 MHz
        bool announced;
    } cases[] = {
        {{2026, 12, 23, 12, 14, 50}, 12, 14, 3, 15000, "2 12:15 ' '", true},
        {{2026, 12, 23, 12, 59, 50}, 12, 59, 3, 15000, "2 13:00 ' '", true},
        {{2026, 12, 23, 12, 15, 10}, 12, 15, 3, 60000, "1 12:16 '1'", false},
        {{2026, 12, 23, 12, 44, 0}, 12, 44, 3, 59000, "1 12:44 '1'", false},
        // A tour without points is used again, but the new tour is still announced.
        {{2026, 12, 23, 12, 29, 50}, 12, 29, 0, 15000, "1 12:30 ' '", true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.result);
        HarnessOptions o;
        o.start = c.start;
        auto r = HarnessRun(HarnessScript().Idle(c.waitMs + 1000), [&] {
            KeylogOperatingScreen(1);
            Tour.lastHour = c.clockHour;
            Tour.lastMinute = c.clockMinute;
            Score.tour[1].points = c.tourPoints;
            char key[9];
            int pos;
            WorkedKey("QQ1ABC", key);
            FindWorked(key, &pos);
            InsertWorked(key, pos);
            Worked.entries[pos].text[8] = '1';
            RefreshClock();
            ClockWait(c.waitMs);
            RefreshClock();
            fprintf(stderr, "%d %s:%s '%c'", Tour.current, Texts.hourText, Texts.minuteText, Worked.entries[1].text[8]);
        }, o);
        EXPECT_EQ(r.err, c.result);
        EXPECT_EQ(r.screen.Text(46, 21, 10), c.announced ? " NEW TOUR " : "          ");
        std::string shown = std::string(c.result).substr(2, 5);
        EXPECT_EQ(r.screen.Text(12, 21, 5), shown);
        if (c.announced && c.tourPoints > 0) {
            EXPECT_EQ(r.screen.Text(42, 10, 12), " 1    0    3");
            EXPECT_EQ(r.screen.Text(42, 11, 12), " 2    0    0");
        }
    }
}

TEST(Clock, FirstRefreshTakesTheWholeTime) {
    // Started in the hour and minute the tour clock holds (a restart in the minute of the last QSO, or a
    // first start at 13:00): the hour and minute texts, the rate slot and block are still set.
    const struct {
        int clockHour, clockMinute;
        const char* result;  // hour:minute slot block tour, and whether " NEW TOUR" shows
        bool announced;
    } cases[] = {
        {13, 17, "13:17 8 2 1", false},
        {13, 0, "13:17 8 2 1", true},   // another quarter
        {9, 17, "13:17 8 2 1", true},   // another hour, kept at tour 1 while it has no points
    };
    HarnessOptions o;
    o.start = {2026, 12, 23, 13, 17, 30};
    for (auto& c : cases) {
        SCOPED_TRACE(c.result);
        auto r = HarnessRun(HarnessScript(), [&] {
            KeylogOperatingScreen(1);
            Tour.lastHour = c.clockHour;
            Tour.lastMinute = c.clockMinute;
            Texts.hourText[0] = Texts.minuteText[0] = 0;
            RefreshClock();
            fprintf(stderr, "%s:%s %d %d %d", Texts.hourText, Texts.minuteText, Rate.slot, Rate.block, Tour.current);
        }, o);
        EXPECT_EQ(r.err, c.result);
        EXPECT_EQ(r.screen.Text(12, 21, 8), "13:17:30");
        EXPECT_EQ(r.screen.Text(46, 21, 9), c.announced ? " NEW TOUR" : "         ");
        EXPECT_EQ(r.screen.Text(16, 2, 4), "   0");  // the rate meter is drawn at once
    }
}

TEST(Clock, DateFollowsTheSystemDateOnlyWhenTheDayChanges) {
    const struct {
        WallTime start;
        int waitMs;
        bool edited;  // the operator typed another date after the start
        const char* date;
    } cases[] = {
        {{2026, 12, 31, 23, 59, 50}, 15000, false, "JAN.01.2027"},
        // A screen that held the keyboard from 23:50 to 01:05: the day is read again at the next refresh.
        {{2026, 12, 31, 23, 50, 0}, 75 * 60000, false, "JAN.01.2027"},
        // A new hour on the same day keeps a typed date.
        {{2026, 12, 23, 12, 59, 50}, 15000, true, "FEB.27.2026"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.date);
        HarnessOptions o;
        o.start = c.start;
        auto r = HarnessRun(HarnessScript().Idle(c.waitMs + 1000), [&] {
            KeylogOperatingScreen(1);
            RefreshClock();
            if (c.edited) {
                strcpy(Texts.dateText, "FEB.27");
                strcpy(Texts.yearText, "2026");
            }
            ClockWait(c.waitMs);
            RefreshClock();
            fprintf(stderr, "%s.%s", Texts.dateText, Texts.yearText);
        }, o);
        EXPECT_EQ(r.err, c.date);
    }
}

TEST(Clock, MinutesSkippedWhileTheKeyboardWasHeldAreEmptied) {
    // At 12:00 two QSOs are counted and slots 2-10 hold one QSO each from the last hour. The clock is next
    // refreshed at the time below: the minutes in between were never stepped.
    const struct {
        int waitMs;
        const char* rate;
    } cases[] = {
        {60000, "  66"},       // 12:01: a plain new minute, every counter in the window
        {4 * 60000, "  48"},   // 12:04: 12:01-12:03 emptied; 11:54-11:59 and 12:00 remain
        {10 * 60000, "  12"},  // 12:10: only 12:00 remains
        {11 * 60000, "   0"},  // 12:11: nothing of the last ten minutes was counted
        {90 * 60000, "   0"},
    };
    HarnessOptions o;
    o.start = {2026, 12, 23, 12, 0, 30};
    for (auto& c : cases) {
        SCOPED_TRACE(c.waitMs);
        auto r = HarnessRun(HarnessScript().Idle(c.waitMs + 1000), [&] {
            KeylogOperatingScreen(1);
            Tour.lastHour = 12;
            RefreshClock();
            Rate.counters[1] = 2;
            for (int i = 2; i <= 10; i++) Rate.counters[i] = 1;
            ClockWait(c.waitMs);
            RefreshClock();
        }, o);
        EXPECT_EQ(r.screen.Text(16, 2, 4), c.rate);
    }
}

TEST(Clock, TourClockSetBackByADeletionKeepsTheRunningMinute) {
    // Deleting the last QSO sets the tour clock to that QSO's time: the next refresh shows the minute again
    // but does not step the rate meter, so the QSOs of the running minute stay counted.
    HarnessOptions o;
    o.start = {2026, 12, 23, 12, 5, 10};
    auto r = HarnessRun(HarnessScript().Idle(5000), [] {
        KeylogOperatingScreen(1);
        Tour.lastHour = 12;
        Tour.lastMinute = 5;
        RefreshClock();
        Rate.counters[Rate.slot] = 3;
        Tour.lastMinute = 2;
        ClockWait(1000);
        RefreshClock();
        fprintf(stderr, "%d %d %d", Rate.slot, Rate.counters[6], Tour.lastMinute);
    }, o);
    EXPECT_EQ(r.err, "6 3 5");
    EXPECT_EQ(r.screen.Text(12, 21, 8), "12:05:11");
    EXPECT_EQ(r.screen.Text(46, 21, 9), "         ");
}

TEST(Clock, DoesNotRunInWritelog) {
    auto r = HarnessRun(HarnessScript(), [] {
        KeylogOperatingScreen(3);
        Tour.lastHour = 13;
        Tour.lastMinute = 0;
        DrawOperatingScreen();
        RefreshClock();
        fprintf(stderr, "'%s' %ld", Texts.minuteText, Rate.lastStamp);
    });
    EXPECT_EQ(r.err, "'' -1");
    EXPECT_EQ(r.screen.Text(12, 21, 6), "13:00 ");
    EXPECT_EQ(r.screen.Text(2, 2, 20), std::string(20, ' '));
}

/* ------------------------------------------------------------ time editor */

// The writelog entry line with the tour clock at 13:10 (hour text "13") and tour 1 scored.
static void WritelogAt1310() {
    KeylogOperatingScreen(3);
    Tour.lastHour = 13;
    Tour.lastMinute = 10;
    strcpy(Tour.hourText, "13");
    Texts.hourText[0] = Texts.minuteText[0] = 0;
    Score.tour[1].points = 3;
    Loop.request = RequestNone;  // as the main loop leaves it before the editor opens
}

TEST(TimeEditor, TypedTimesAndTours) {
    const struct {
        const char* what;
        HarnessScript keys;
        const char* result;  // hour:minute tour request
    } cases[] = {
        {"two digits complete it, hours carried over", HarnessScript().Keys("07"), "13:07 t1 r0"},
        {"one digit and Enter", HarnessScript().Keys("5").Key(13), "13:05 t1 r0"},
        {"Enter on empty minutes takes the tour clock's", HarnessScript().Key(13), "13:10 t1 r0"},
        {"another quarter starts a tour", HarnessScript().Keys("20"), "13:20 t2 r0"},
        {"the same quarter does not", HarnessScript().Keys("14"), "13:14 t1 r0"},
        {"Backspace at column 1 goes to the hours", HarnessScript().Key(8).Keys("1430"), "14:30 t2 r0"},
        {"Esc empties the minutes", HarnessScript().Keys("3").Key(27).Keys("45"), "13:45 t2 r0"},
        {"Right past the text completes", HarnessScript().Keys("4").Ext(77), "13:04 t1 r0"},
        {"Alt+E completes", HarnessScript().Keys("4").Ext(18), "13:04 t1 r0"},
        {"a one-digit hour gets its zero", HarnessScript().Ext(75).Key(27).Keys("9").Key(9).Keys("5").Key(32),
         "09:05 t2 r0"},
        {"Right past the hours goes on in the minutes",
         HarnessScript().Ext(75).Keys("1").Ext(75).Ext(77).Ext(77).Keys("33"), "01:33 t2 r0"},
        {"Alt+N edits the date on the way", HarnessScript().Ext(49).Key(13).Keys("07"), "13:07 t1 r0"},
        {"a band change discards the entry", HarnessScript().Keys("3").Ext(48), ":3 t1 r2"},
        {"Alt+Y with no QSO does nothing", HarnessScript().Ext(21).Key(25).Keys("12"), "13:12 t1 r0"},
        {"hour 25 is refused until corrected", HarnessScript().Key(8).Keys("25").Keys("00").Key(27).Keys("12").Key(13),
         "12:00 t2 r0"},
        {"minute 61 is refused until corrected", HarnessScript().Keys("61").Key(27).Keys("59"), "13:59 t2 r0"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = HarnessRun(c.keys, [] {
            WritelogAt1310();
            EditTime();
            fprintf(stderr, "%s:%s t%d r%d", Texts.hourText, Texts.minuteText, Tour.current, Loop.request);
        });
        EXPECT_EQ(r.end, EndReturned);
        EXPECT_EQ(r.err, c.result);
        if (strstr(c.result, "r0")) {
            EXPECT_EQ(r.screen.cursorCol, 21);  // back in the call-sign field
        }
    }
}

TEST(TimeEditor, StaysOpenOnTheBadPart) {
    const struct {
        HarnessScript keys;
        int cursorCol;
    } cases[] = {
        {HarnessScript().Key(8).Keys("25").Keys("00"), 12},  // hour 25: back in the hours
        {HarnessScript().Keys("61"), 15},                   // minute 61: in the minutes
    };
    for (auto& c : cases) {
        auto r = HarnessRun(c.keys, [] {
            WritelogAt1310();
            EditTime();
            fprintf(stderr, "left the editor");
        });
        EXPECT_EQ(r.end, EndOutOfKeys);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.screen.cursorCol, c.cursorCol);
        EXPECT_EQ(r.screen.cursorRow, 21);
        EXPECT_EQ(r.screen.Text(c.cursorCol, 21, 2), "  ");  // the refused part is emptied
    }
    // Minute 75 refused, then 1 and 7 typed: the time is 13:17, not a 1 joined to the 75. Minute 99
    // refused, then Enter on the emptied minutes: the tour clock's minute, as for any empty minutes.
    const struct {
        const char* keys;
        const char* time;
    } retyped[] = {{"7517", "13:17"}, {"99\r", "13:10"}};
    for (auto& c : retyped) {
        auto r = HarnessRun(HarnessScript().Keys(c.keys), [] {
            WritelogAt1310();
            EditTime();
            fprintf(stderr, "%s:%s", Texts.hourText, Texts.minuteText);
        });
        EXPECT_EQ(r.end, EndReturned) << r.err;
        EXPECT_EQ(r.err, c.time) << c.keys;
    }
}

TEST(TimeEditor, ARefusedTimeSaysWhyUntilATimeIsTaken) {
    // "TIME?" stands in the message area, in the editor's colours, while a refused time is corrected;
    // a taken time, or a band change that gives the time up, puts back what stood there (here " DUPE "),
    // and a taken time in another quarter then shows " NEW TOUR" over it as usual.
    const struct {
        const char* what;
        HarnessScript keys;
        const char* held;   // the message area while the editor waits after the keys
        const char* after;  // the message area once the editor has closed ("" when it stays open)
        int afterAttr;      // the colours of its second cell then
    } cases[] = {
        {"minute 75", HarnessScript().Keys("75"), "TIME?     ", "", 0},
        {"hour 25", HarnessScript().Key(8).Keys("25").Keys("00"), "TIME?     ", "", 0},
        {"a digit typed after the refusal", HarnessScript().Keys("75").Keys("1"), "TIME?     ", "", 0},
        {"a time that is taken at once", HarnessScript().Keys("12"), "", " DUPE    ", 0x4E},
        {"minute 75, then 12", HarnessScript().Keys("7512"), "", " DUPE    ", 0x4E},
        {"hour 25, then 13", HarnessScript().Key(8).Keys("2500").Key(27).Keys("13").Key(13), "", " DUPE    ", 0x4E},
        {"minute 99 given up by a band change", HarnessScript().Keys("99").Ext(48), "", " DUPE    ", 0x4E},
        {"minute 75, then 17 in another quarter", HarnessScript().Keys("7517"), "", " NEW TOUR", 0x4F},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = HarnessRun(c.keys, [] {
            WritelogAt1310();
            OpenWindow(46, 21, 52, 21, 4, 14);  // a duplicate mark of the call in hand
            ScreenWriteText(" DUPE ");
            EditTime();
            fprintf(stderr, "closed");
        });
        if (c.after[0]) {
            EXPECT_EQ(r.err, "closed");
            EXPECT_EQ(r.screen.Text(46, 21, 9), c.after);
            EXPECT_EQ(r.screen.Attr(47, 21), c.afterAttr);
        } else {
            EXPECT_EQ(r.end, EndOutOfKeys);
            EXPECT_EQ(r.screen.Text(46, 21, 10), c.held);
            EXPECT_EQ(r.screen.Attr(46, 21), 0x71);
            EXPECT_EQ(r.screen.Attr(55, 21), 0x71);
        }
    }
}

/* ------------------------------------------------------------ date editor */

TEST(DateEditor, EditedDates) {
    HarnessScript dayOut = HarnessScript().Ext(71).Ext(77).Ext(77).Ext(77).Ext(77).Ext(83).Ext(83);
    HarnessScript allOut;
    for (int i = 0; i < 15; i++) allOut.Key(8);
    HarnessScript yearOut = HarnessScript().Key(8).Key(8).Key(8).Key(8);
    const struct {
        const char* what;
        HarnessScript keys;
        const char* date;  // the date when the editor has closed, or "" when it stays open
        int cursorCol;     // where the cursor waits when it stays open
        const char* label; // what stands beside the field while it stays open: the reason it refuses
    } cases[] = {
        {"a one-digit day gets its zero", HarnessScript(dayOut).Keys("7").Key(13), "FEB.07.2026", 0, ""},
        {"Enter takes the edited text", HarnessScript(yearOut).Keys("2027").Key(13), "FEB.27.2027", 0, ""},
        {"Esc gives the edit up", HarnessScript(yearOut).Keys("2027").Key(27), "FEB.27.2026", 0, ""},
        {"Alt+N accepts", HarnessScript().Ext(49), "FEB.27.2026", 0, ""},
        {"a new month", HarnessScript().Ext(71).Ext(83).Ext(83).Ext(83).Keys("mar").Key(13), "MAR.27.2026", 0, ""},
        {"keys out of their places do nothing",
         HarnessScript().Ext(79).Ext(83).Keys("A.").Ext(71).Keys("1.").Ext(75).Key(13), "FEB.27.2026", 0, ""},
        {"no such month", HarnessScript().Ext(71).Ext(83).Ext(83).Ext(83).Keys("XYZ").Key(13), "", 68, " MONTH?"},
        {"letters typed before the month", HarnessScript().Ext(71).Keys("NNN").Key(13), "", 68, " MONTH?"},
        {"day 32", HarnessScript(dayOut).Keys("32").Key(13), "", 72, "   DAY?"},
        {"day 00", HarnessScript(dayOut).Keys("00").Ext(49), "", 72, "   DAY?"},
        {"day deleted", HarnessScript(dayOut).Key(13), "", 72, "   DAY?"},
        {"three-digit year", HarnessScript().Key(8).Key(13), "", 75, "  YEAR?"},
        {"year 7202", HarnessScript(yearOut).Keys("7202").Key(13), "", 75, "  YEAR?"},
        {"year 1989", HarnessScript(yearOut).Keys("1989").Key(13), "", 75, "  YEAR?"},
        {"year 2100", HarnessScript(yearOut).Keys("2100").Key(13), "", 75, "  YEAR?"},
        {"years 1990 and 2099 are taken", HarnessScript(yearOut).Keys("1990").Key(13), "FEB.27.1990", 0, ""},
        {"", HarnessScript(yearOut).Keys("2099").Key(13), "FEB.27.2099", 0, ""},
        {"everything deleted", HarnessScript(allOut).Key(13), "", 68, " MONTH?"},
        {"a refused date given up with Esc", HarnessScript(allOut).Key(13).Key(27), "FEB.27.2026", 0, ""},
        {"a refused year given up with Esc", HarnessScript(yearOut).Keys("7202").Key(13).Key(27), "FEB.27.2026", 0,
         ""},
        {"a refused year corrected",
         HarnessScript(yearOut).Keys("7202").Key(13).Ext(79).Key(8).Key(8).Key(8).Key(8).Keys("2027").Key(13),
         "FEB.27.2027", 0, ""},
        {"everything deleted and typed again", HarnessScript(allOut).Keys("MAR").Ext(77).Keys("15").Ext(77).Keys("2026").Key(13),
         "MAR.15.2026", 0, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = HarnessRun(c.keys, [] {
            KeylogOperatingScreen(4);
            strcpy(Texts.dateText, "FEB.27");
            strcpy(Texts.yearText, "2026");
            EditDate();
            fprintf(stderr, "%s.%s", Texts.dateText, Texts.yearText);
        });
        if (c.date[0]) {
            EXPECT_EQ(r.end, EndReturned);
            EXPECT_EQ(r.err, c.date);
            EXPECT_EQ(r.screen.Text(60, 21, 21), std::string(21, ' '));
            EXPECT_EQ(r.screen.Attr(60, 21), 0x17);
        } else {
            EXPECT_EQ(r.end, EndOutOfKeys);
            EXPECT_EQ(r.screen.Text(60, 21, 7), c.label);
            EXPECT_EQ(r.screen.Attr(60, 21), 0x4F);  // the label's own colours
            EXPECT_EQ(r.screen.cursorCol, c.cursorCol);
        }
    }
}

TEST(DateEditor, ClosesToTheColourOfItsArea) {
    // In CW operating the area belongs to the CW status (black); Alt+X in the editor ends the program.
    auto r = HarnessRun(HarnessScript().Key(13), [] {
        KeylogOperatingScreen(1);
        EditDate();
    });
    EXPECT_EQ(r.screen.Attr(60, 21) >> 4, 0);
    r = HarnessRun(HarnessScript().Ext(45), [] {
        KeylogOperatingScreen(1);
        EditDate();
    });
    EXPECT_EQ(r.end, EndExited);
    EXPECT_EQ(r.exitCode, 0);
}

/* ------------------------------------------------------------ sent number */

TEST(SentNumber, Steps) {
    const struct {
        int serial, step;
        char category;
        const char* before;  // the sent text before the step
        const char* text;
        int after;
    } cases[] = {
        {1, -1, '1', "1001", "1001", 1},     // never below 1
        {2, -1, '1', "1002", "1001", 1},
        {7, +1, '1', "1007", "1008", 8},
        {99, +1, '1', "1099", "1100", 100},  // the category digit followed by 100
        {0, 0, '2', "2045", "2045", 45},     // taken from the text
        {65535, +1, '1', "16553", "16553", 65535},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = HarnessRun(HarnessScript(), [&] {
            KeylogOperatingScreen(1);
            Station.sentSerial = c.serial;
            Station.category = c.category;
            strcpy(Texts.sentText, c.before);
            StepSentNumber(c.step);
            fprintf(stderr, "%s %d", Texts.sentText, Station.sentSerial);
        });
        EXPECT_EQ(r.err, std::string(c.text) + " " + std::to_string(c.after));
        EXPECT_EQ(r.screen.Text(34, 21, 5), (std::string(c.text) + "     ").substr(0, 5));
        EXPECT_EQ(r.screen.Attr(34, 21), 0x71);
        EXPECT_EQ(r.screen.cursorCol, 21);
    }
}

TEST(SentNumber, EditorRetypesCategoryAndNumber) {
    const struct {
        const char* what;
        HarnessScript keys;
        const char* result;  // category, sent text, number
    } cases[] = {
        {"typed after the shown text", HarnessScript().Keys("25").Key(13), "1 1072 72"},
        {"retyped after erasing", HarnessScript().Key(8).Key(8).Key(8).Key(8).Keys("25").Key(13), "2 2005 5"},
        {"Esc keeps it", HarnessScript().Key(27), "1 1007 7"},
        {"an edit of the shown text", HarnessScript().Ext(71).Keys("3").Ext(82), "3 31007 1007"},
        {"too short is not taken", HarnessScript().Key(8).Key(8).Key(8).Key(13).Keys("5").Ext(162), "1 1005 5"},
        {"at most five digits", HarnessScript().Key(8).Key(8).Key(8).Key(8).Keys("123456").Key(13),
         "1 12345 2345"},
        {"Del and Right stay in the text", HarnessScript().Ext(77).Ext(83).Keys("9").Ext(71).Ext(83).Key(13),
         "0 0079 79"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = HarnessRun(c.keys, [] {
            KeylogOperatingScreen(1);
            Station.sentSerial = 7;
            strcpy(Texts.sentText, "1007");
            EditSentNumber();
            fprintf(stderr, "%c %s %d", Station.category, Texts.sentText, Station.sentSerial);
        });
        EXPECT_EQ(r.end, EndReturned);
        EXPECT_EQ(r.err, c.result);
        EXPECT_EQ(r.screen.Attr(34, 21), 0x71);
    }
}

/* -------------------------------------------------------- random keying */

// Reports the first value an editor left that could not be logged.
static void ReportBad(const char* value) {
    static bool reported = false;
    if (!reported) fprintf(stderr, "bad %s", value);
    reported = true;
}

// A long run of keys drawn from the keys each editor knows and some it does not.
static HarnessScript RandomKeys(unsigned seed, int count) {
    static const int plain[] = {'0', '1', '2', '5', '9', 'A', 'F', 'z', '.', ',', ' ', 8, 9, 13, 27, 25, '?'};
    static const int extended[] = {71, 75, 77, 79, 83, 82, 49, 18, 21, 47, 48, 104, 105, 162, 59};
    std::mt19937 random(seed);
    HarnessScript s;
    for (int i = 0; i < count; i++) {
        if (random() % 3 == 0) s.Ext(extended[random() % (sizeof extended / sizeof *extended)]);
        else s.Key(plain[random() % (sizeof plain / sizeof *plain)]);
    }
    return s;
}

TEST(Editors, RandomKeysNeverLeaveABadValue) {
    // Each editor opens again and again until the keys are used up; every value it leaves must be loggable.
    const struct {
        const char* what;
        void (*edit)();
    } editors[] = {
        {"date", [] {
             EditDate();
             bool month = strlen(Texts.dateText) == 6 && Texts.dateText[3] == '.';
             int day = atoi(Texts.dateText + 4);
             if (!month || day < 1 || day > 31 || strlen(Texts.yearText) != 4) ReportBad(Texts.dateText);
         }},
        {"time", [] {
             Loop.request = 0;
             EditTime();
             if (Loop.request == 0 && (strlen(Texts.hourText) != 2 || atoi(Texts.hourText) > 23 ||
                                       strlen(Texts.minuteText) != 2 || atoi(Texts.minuteText) > 59))
                 ReportBad(Texts.minuteText);
             Loop.request = 0;
         }},
        {"sent", [] {
             EditSentNumber();
             size_t n = strlen(Texts.sentText);
             if (n < 2 || n > 5 || strspn(Texts.sentText, "0123456789") != n) ReportBad(Texts.sentText);
         }},
    };
    for (auto& e : editors) {
        for (unsigned seed = 1; seed <= 3; seed++) {
            SCOPED_TRACE(std::string(e.what) + " " + std::to_string(seed));
            auto r = HarnessRun(RandomKeys(seed, 3000), [&] {
                WritelogAt1310();
                for (;;) e.edit();
            });
            EXPECT_EQ(r.end, EndOutOfKeys);
            EXPECT_EQ(r.err, "");
        }
    }
}
