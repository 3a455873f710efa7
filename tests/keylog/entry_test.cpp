// The entry line: every key of the key tables, driven through DispatchKey on the operating screen.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "keylog/core/entry.h"
#include "keylog/core/state.h"
#include "keylog/core/tables.h"
#include "keylog/store/lists.h"
#include "tests/keylog/support.h"

namespace {

// One key case: the entry before, the keys, the entry after (call|rcvd|active|cursor|request|band|sent).
struct EntryCase {
    // Shown when a table row fails. The cases built outside the table leave it empty, because
    // there the test's own name identifies them.
    const char* name;
    int mode;
    const char* call;
    const char* rcvd;
    // active is 1 for the call and 2 for the received number. cursor counts from 1 and may stand
    // one past the text, so QQ1ABC with the cursor at its end has cursor 7.
    int active, cursor;
    HarnessScript keys;
    // Compared as one whole string, so a key that also disturbs a field it should leave alone
    // fails the case.
    const char* after;
};

// Runs keys on an entry line set up as the case says; returns the entry after the last key.
std::string RunEntryCase(const EntryCase& c, HarnessResult* out = nullptr) {
    // The entry's state comes back only as text: the lambda prints it to stderr and the result
    // carries it in r.err.
    auto r = HarnessRun(c.keys, [&c] {
        // The screen is set up first and the case's values are written over it. In the other
        // order, the set-up could replace them. Band and sent number are not set here, so the 1
        // and 1006 in the expected strings are the starting values.
        KeylogOperatingScreen(c.mode, 7);
        snprintf(Entry.call, sizeof Entry.call, "%s", c.call);
        snprintf(Entry.rcvd, sizeof Entry.rcvd, "%s", c.rcvd);
        Entry.active = c.active;
        Entry.cursor = c.cursor;
        // Cleared so that a request seen in the loop below comes from a key of this case.
        Loop.request = 0;
        // One station, stored at index 1, gives the short-code rows something to find: ZZZ expands
        // to QQ9ZZZ, while ZZ matches nothing and stays.
        StationList.count = 1;
        snprintf(StationList.call[1], 9, "QQ9ZZZ");
        snprintf(StationList.code[1], 4, "ZZZ");
        // Only a request returns from this loop. When request stays 0, the run ends through the
        // harness once the keys are used up.
        for (;;) {
            DispatchKey();
            // Printed before the request check, so the key that raises a request still has its
            // state recorded.
            fprintf(stderr, "%s\n", KeylogEntrySummary().c_str());
            if (Loop.request) return;
        }
    });
    // Lets a caller check the screen of the same run as well as the entry.
    if (out) *out = r;
    std::string err = r.err;
    // Without this the last newline would be the one rfind finds, and the result would be empty.
    // For example, "a\nb\n" becomes "a\nb", which gives "b".
    if (!err.empty() && err.back() == '\n') err.pop_back();
    size_t nl = err.rfind('\n');
    // With a single line there is no newline left and all of err is returned. If nothing was
    // printed the result is empty, which matches no expected string.
    return nl == std::string::npos ? err : err.substr(nl + 1);
}

}  // namespace

TEST(EntryLine, EveryKeyOfTheTables) {
    const EntryCase cases[] = {
        // Characters typed into the fields.
        {"letters and digits", 2, "", "", 1, 1, HarnessScript().Keys("qq1abc"), "QQ1ABC||1|7|0|1|1006"},
        {"slash", 2, "QQ1ABC", "", 1, 7, HarnessScript().Keys("/P"), "QQ1ABC/P||1|9|0|1|1006"},
        {"13th char inside drops the last", 2, "QQ1ABCDEFGHI", "", 1, 1, HarnessScript().Keys("X"),
         "XQQ1ABCDEFGH||1|2|0|1|1006"},
        {"13th char at column 13 ignored", 2, "QQ1ABCDEFGHI", "", 1, 13, HarnessScript().Keys("X"),
         "QQ1ABCDEFGHI||1|13|0|1|1006"},
        {"letters refused in the number", 2, "QQ1ABC", "5", 2, 2, HarnessScript().Keys("A/"), "QQ1ABC|5|2|2|0|1|1006"},
        {"question mark in the number", 2, "QQ1ABC", "5", 2, 2, HarnessScript().Keys("?"), "QQ1ABC|5?|2|3|0|1|1006"},
        {"number holds five", 2, "QQ1ABC", "12345", 2, 6, HarnessScript().Keys("6"), "QQ1ABC|12345|2|6|0|1|1006"},
        // Backspace, Tab, space, Esc.
        {"backspace in the call", 2, "QQ1", "", 1, 4, HarnessScript().Key(8), "QQ||1|3|0|1|1006"},
        {"backspace at column 1 of the number", 2, "QQ1", "", 2, 1, HarnessScript().Key(8), "QQ1||1|4|0|1|1006"},
        {"backspace in the number", 2, "QQ1", "59", 2, 3, HarnessScript().Key(8), "QQ1|5|2|2|0|1|1006"},
        {"tab to the number", 2, "QQ1ABC", "59", 1, 3, HarnessScript().Key(9), "QQ1ABC|59|2|3|0|1|1006"},
        {"space back to the call", 2, "QQ1ABC", "59", 2, 1, HarnessScript().Key(32), "QQ1ABC|59|1|7|0|1|1006"},
        {"tab expands a short code", 2, "ZZZ", "", 1, 4, HarnessScript().Key(9), "QQ9ZZZ||2|1|0|1|1006"},
        {"unknown short code stays", 2, "ZZ", "", 1, 3, HarnessScript().Key(9), "ZZ||2|1|0|1|1006"},
        {"esc empties the call", 2, "QQ1ABC", "59", 1, 4, HarnessScript().Key(27), "|59|1|1|0|1|1006"},
        {"esc empties the number", 2, "QQ1ABC", "59", 2, 2, HarnessScript().Key(27), "QQ1ABC||2|1|0|1|1006"},
        // Requests to the main loop.
        {"ctrl+w discards", 2, "QQ1ABC", "", 1, 7, HarnessScript().Key(23), "QQ1ABC||1|7|2|1|1006"},
        {"alt+w discards", 2, "QQ1ABC", "", 1, 7, HarnessScript().Ext(17), "QQ1ABC||1|7|2|1|1006"},
        {"ctrl+enter with a call only moves", 2, "QQ1ABC", "", 1, 7, HarnessScript().Key(10), "QQ1ABC||2|1|0|1|1006"},
        {"ctrl+enter logs a complete entry", 2, "QQ1ABC", "59", 2, 3, HarnessScript().Key(10), "QQ1ABC|59|2|3|3|1|1006"},
        {"f12 logs a complete entry", 2, "QQ1ABC", "59", 2, 3, HarnessScript().Ext(134), "QQ1ABC|59|2|3|3|1|1006"},
        {"f12 with a number only moves", 2, "", "59", 2, 3, HarnessScript().Ext(134), "|59|1|1|0|1|1006"},
        {"enter in PELK logs a complete entry", 2, "QQ1ABC", "59", 1, 7, HarnessScript().Key(13), "QQ1ABC|59|1|7|3|1|1006"},
        {"enter with a call only moves", 2, "QQ1ABC", "", 1, 7, HarnessScript().Key(13), "QQ1ABC||2|1|0|1|1006"},
        {"enter with a number only goes to column 1", 2, "", "59", 2, 3, HarnessScript().Key(13), "|59|1|1|0|1|1006"},
        {"plus sends nothing in SB", 2, "QQ1ABC", "59", 1, 7, HarnessScript().Key('+').Key('A'), "QQ1ABCA|59|1|8|0|1|1006"},
        {"equals queues a logging request", 2, "QQ1ABC", "59", 1, 7, HarnessScript().Key('='), "QQ1ABC|59|1|7|3|1|1006"},
        {"apostrophe goes to the call", 2, "QQ1ABC", "59", 2, 1, HarnessScript().Key(39), "QQ1ABC|59|1|7|0|1|1006"},
        {"ctrl+y without QSOs", 2, "QQ1ABC", "", 1, 7, HarnessScript().Key(25).Key('X'), "QQ1ABCX||1|8|0|1|1006"},
        // Cursor keys.
        {"home then type inserts at the start", 2, "Q1ABC", "", 1, 6, HarnessScript().Ext(71).Keys("Q"), "QQ1ABC||1|2|0|1|1006"},
        {"left and right", 2, "QQ1ABC", "", 1, 7, HarnessScript().Ext(75).Ext(75).Ext(77), "QQ1ABC||1|6|0|1|1006"},
        {"right stops after the text", 2, "QQ", "", 1, 3, HarnessScript().Ext(77), "QQ||1|3|0|1|1006"},
        {"left at column 1 of the number", 2, "QQ1", "5", 2, 1, HarnessScript().Ext(75), "QQ1|5|1|4|0|1|1006"},
        {"end", 2, "QQ1ABC", "", 1, 1, HarnessScript().Ext(79), "QQ1ABC||1|7|0|1|1006"},
        {"del at the cursor", 2, "QQ1ABC", "", 1, 1, HarnessScript().Ext(83), "Q1ABC||1|1|0|1|1006"},
        {"del after the text", 2, "QQ1ABC", "", 1, 7, HarnessScript().Ext(83), "QQ1ABC||1|7|0|1|1006"},
        {"ins moves on after three characters", 2, "QQ1", "", 1, 4, HarnessScript().Ext(82), "QQ1||2|1|0|1|1006"},
        {"ins expands a short code", 2, "ZZZ", "", 1, 4, HarnessScript().Ext(82), "QQ9ZZZ||2|1|0|1|1006"},
        // Alt+I on the received number.
        {"alt+i on 25", 2, "QQ1ABC", "25", 2, 3, HarnessScript().Ext(23), "QQ1ABC|26|2|3|0|1|1006"},
        {"alt+i on 1099", 2, "QQ1ABC", "1099", 2, 5, HarnessScript().Ext(23), "QQ1ABC|1100|2|5|0|1|1006"},
        {"alt+i on a lone digit", 2, "QQ1ABC", "5", 2, 2, HarnessScript().Ext(23), "QQ1ABC|5|2|2|0|1|1006"},
        {"alt+i on a question mark", 2, "QQ1ABC", "?", 2, 2, HarnessScript().Ext(23), "QQ1ABC|?|2|2|0|1|1006"},
        {"alt+i on 1999", 2, "QQ1ABC", "1999", 2, 5, HarnessScript().Ext(23), "QQ1ABC|11000|2|5|0|1|1006"},
        {"alt+i never leaves the cursor past the text", 2, "QQ1ABC", "1007", 2, 5, HarnessScript().Ext(23),
         "QQ1ABC|18|2|3|0|1|1006"},
        // Bands and the sent number.
        {"alt+v from 1.8 to 28", 2, "QQ1ABC", "", 1, 7, HarnessScript().Ext(47), "QQ1ABC||1|7|1|6|1006"},
        {"alt+f2 up", 2, "QQ1ABC", "", 1, 7, HarnessScript().Ext(105), "QQ1ABC||1|7|1|2|1006"},
        {"alt+pgup steps the number", 2, "", "", 1, 1, HarnessScript().Ext(153).Key('Q'), "Q||1|2|0|1|1007"},
        {"alt+pgdn steps it back", 2, "", "", 1, 1, HarnessScript().Ext(161).Key('Q'), "Q||1|2|0|1|1005"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure.
    for (auto& c : cases) EXPECT_EQ(RunEntryCase(c), c.after) << c.name;
}

// Ctrl+Enter would log this entry if the call held a digit. The 1 typed afterwards proves it did
// not: a request would have ended the loop first, but the number grows from 59 to 591 and the
// cursor moves from 3 to 4.
TEST(EntryLine, CallWithoutDigitShowsCallAndDoesNotLog) {
    EntryCase c = {"", 2, "QQABC", "59", 2, 3, HarnessScript().Key(10).Key('1'), "QQABC|591|2|4|0|1|1006"};
    HarnessResult r;
    // This call fills r, so it has to come before the screen checks.
    EXPECT_EQ(RunEntryCase(c, &r), c.after);
    EXPECT_EQ(r.screen.Text(46, 21, 5), "CALL?");
    // The high half of the attribute byte, 7, is the background and the low half, 4, is the text
    // colour.
    EXPECT_EQ(r.screen.Attr(46, 21), 0x74);  // red on light grey
}

// The closing 7 shows that the line still takes input after the ignored keys: 5 becomes 57 and the
// cursor moves from 2 to 3. A request raised by an earlier key would have ended the run before it.
TEST(EntryLine, KeysNotInTheTablesChangeNothing) {
    // Codes no table uses, in both fields, and extended keys without an action.
    EntryCase c = {"", 2, "QQ1", "5", 2, 2,
                   HarnessScript().Key(3).Key(1).Key(127).Key(200).Key('.').Ext(99).Ext(200).Key('7'),
                   "QQ1|57|2|3|0|1|1006"};
    EXPECT_EQ(RunEntryCase(c), c.after);
}

TEST(EntryLine, StandInsActAsTheKeysTerminalsTake) {
    // Keys some terminals keep for themselves, and the free key that does the same on the operating
    // screen (CW, one QSO in the log): the screen and the keying after each pair are the same, and
    // differ from the screen with no key at all.
    const struct {
        const char* name;
        // Both are extended key codes for Ext. A scan of 0 is kept free, since run takes it to
        // mean no key.
        int scan, standIn;
    } pairs[] = {
        {"Alt+E, the log editor: Alt+L", 18, 38},   {"Alt+T, the message editor: Alt+M", 20, 50},
        {"Alt+H, the help: Alt+G", 35, 34},         {"Alt+S, the speed: Alt+R", 31, 19},
        {"F10, the auto CQ: Alt+A", 68, 30},        {"Ctrl+Ins, PELK or DRAV: Alt+P", 146, 25},
    };
    // Runs the whole main loop through KeylogRunPasses instead of single DispatchKey calls, so
    // what the key sets going also reaches the screen and the port.
    auto run = [](int scan) {
        HarnessScript s;
        // The same waits surround the key in every run, so the run without a key differs from the
        // others only by that key.
        s.Idle(100);
        if (scan) s.Ext(scan);
        s.Idle(3000);
        return HarnessRun(s, [] {
            KeylogOperatingScreen(1, 7);
            QsoTableAdd("DEC.23   1.8 12:00 QQ2XYZ       1006  2005  2", 1);
            KeylogRunPasses();
        });
    };
    // The baseline: the same screen, log and waits with no key pressed.
    std::string idle = run(0).screen.Dump();
    for (auto& p : pairs) {
        HarnessResult original = run(p.scan), standIn = run(p.standIn);
        // Guards the comparison below, since two keys that both did nothing would also give equal
        // screens.
        EXPECT_NE(original.screen.Dump(), idle) << p.name;
        EXPECT_EQ(standIn.screen.Dump(), original.screen.Dump()) << p.name;
        // The keying is compared by its amount.
        EXPECT_EQ(standIn.port.size(), original.port.size()) << p.name;
    }
}
