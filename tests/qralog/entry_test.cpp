// The entry line: every key of the key table and of the dispatch, case by case, through DispatchKey.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "qralog/core/entry.h"
#include "qralog/core/state.h"
#include "tests/qralog/support.h"

using namespace qra;

namespace {

// One key case: the entry before, the keys, the entry after (call|rcvd|active|cursor|request|band|mode|sent).
struct EntryCase {
    // Goes into the failure message, so a failing row of a table can be told from its neighbours.
    const char* name;
    const char* call;
    const char* rcvd;
    // Field 1 is the call and field 2 the received exchange. The cursor counts from 1, so one more
    // than the text's length means behind the last character: 7 for "QQ1ABC".
    int active, cursor;
    HarnessScript keys;
    // Compared as one string, so a change in a part the case is not about fails too.
    // "QQ1ABC|59|2|3|3|1|1|006" reads: call QQ1ABC, received 59, field 2, cursor 3, request 3,
    // band 1, mode 1, sent number 006.
    const char* after;
};

// Runs the keys on an entry line set up as the case says (sent number 6 shown, a two-station list);
// gives the entry after the last key and the run.
std::string RunEntryCase(const EntryCase& c, HarnessResult* out = nullptr, int firstNumber = 7) {
    auto r = HarnessRun(c.keys, [&c, firstNumber] {
        // Comes first, so that the case's own entry is written over whatever this sets up. The
        // second argument is one above the sent number on show: 7 gives 006, 2 gives 001.
        QralogOperatingScreen(1, firstNumber);
        snprintf(QraEntry.call, sizeof QraEntry.call, "%s", c.call);
        snprintf(QraEntry.rcvd, sizeof QraEntry.rcvd, "%s", c.rcvd);
        QraEntry.active = c.active;
        QraEntry.cursor = c.cursor;
        // The loop below stops on any nonzero request, so one left standing here could end the run
        // after the first key.
        QraLoop.request = RequestNone;
        // Stations are filled from index 1, so a count of 2 means entries 1 and 2. One has a
        // one-letter key and one a three-letter key, for the expansion cases. The sizes 13 and 4
        // leave 12 and 3 characters before the terminator.
        QraStationList.count = 2;
        snprintf(QraStationList.call[1], 13, "QQ0M/P");
        snprintf(QraStationList.key[1], 4, "M");
        snprintf(QraStationList.call[2], 13, "QQ9ZZZ");
        snprintf(QraStationList.key[2], 4, "ZZZ");
        for (;;) {
            DispatchKey();
            // One line per dispatched key; the caller keeps just the last, and the earlier ones
            // show the way there when a case is examined through r.err.
            fprintf(stderr, "%s\n", QralogEntrySummary().c_str());
            // Keys such as a logging Enter set a request and end the run here. Without a request
            // the loop has no end of its own, and the run lasts until the script is used up.
            if (QraLoop.request) return;
        }
    });
    if (out) *out = r;
    std::string err = r.err;
    // The final newline must go before the search below, or rfind would find it and the result
    // would be empty. "A\nB\n" becomes "A\nB" and gives "B"; a single line is returned whole.
    if (!err.empty() && err.back() == '\n') err.pop_back();
    size_t nl = err.rfind('\n');
    return nl == std::string::npos ? err : err.substr(nl + 1);
}

}  // namespace

TEST(EntryLine, EveryKeyOfTheTables) {
    // The entry states in the names follow from the two texts: 0 both empty, 1 only a call, 2 only
    // a received exchange, 3 both. Where a key should do nothing, some rows type one more
    // character: its arrival proves that no request ended the run, and its place shows where the
    // cursor stood. So "ZZ" with "59", Enter and "1" must end as 591 with request 0.
    const EntryCase cases[] = {
        // Characters into the call field (the key table's letters and digits).
        {"letters upper-cased, digits", "", "", 1, 1, HarnessScript().Keys("qq1abc"), "QQ1ABC||1|7|0|1|1|006"},
        {"slash and question mark", "QQ1ABC", "", 1, 7, HarnessScript().Keys("/?"), "QQ1ABC/?||1|9|0|1|1|006"},
        {"inserted at the cursor", "QQABC", "", 1, 3, HarnessScript().Keys("1"), "QQ1ABC||1|4|0|1|1|006"},
        {"a 13th character is ignored", "QQ1ABCDEFGHI", "", 1, 1, HarnessScript().Keys("X"),
         "QQ1ABCDEFGHI||1|1|0|1|1|006"},
        // The received field takes digits, "/" and "?" only, at most 7.
        {"letters ignored in the received field", "QQ1ABC", "5", 2, 2, HarnessScript().Keys("AZ"),
         "QQ1ABC|5|2|2|0|1|1|006"},
        {"slash and ? in the received field", "QQ1ABC", "5", 2, 2, HarnessScript().Keys("/?"),
         "QQ1ABC|5/?|2|4|0|1|1|006"},
        {"full: inserted at the cursor, the last drops off", "QQ1ABC", "1234567", 2, 2, HarnessScript().Keys("9"),
         "QQ1ABC|1923456|2|3|0|1|1|006"},
        {"full with the cursor behind: ignored", "QQ1ABC", "1234567", 2, 8, HarnessScript().Keys("9"),
         "QQ1ABC|1234567|2|8|0|1|1|006"},
        // Backspace.
        {"backspace in the call", "QQ1", "", 1, 4, HarnessScript().Key(8), "QQ||1|3|0|1|1|006"},
        {"backspace inside the call", "QQ1", "", 1, 2, HarnessScript().Key(8), "Q1||1|1|0|1|1|006"},
        {"backspace at the start of the call", "QQ1", "", 1, 1, HarnessScript().Key(8), "QQ1||1|1|0|1|1|006"},
        {"backspace in the received field", "QQ1", "59", 2, 3, HarnessScript().Key(8), "QQ1|5|2|2|0|1|1|006"},
        {"backspace at its start goes to the call's end", "QQ1", "59", 2, 1, HarnessScript().Key(8),
         "QQ1|59|1|4|0|1|1|006"},
        // Tab and space switch fields; leaving the call looks up its first three characters.
        {"tab to the received field's end", "QQ1ABC", "59", 1, 3, HarnessScript().Key(9), "QQ1ABC|59|2|3|0|1|1|006"},
        {"space back to the call's end", "QQ1ABC", "59", 2, 1, HarnessScript().Key(32), "QQ1ABC|59|1|7|0|1|1|006"},
        {"tab expands a key", "ZZZ", "", 1, 4, HarnessScript().Key(9), "QQ9ZZZ||2|1|0|1|1|006"},
        {"tab expands a longer call by its first three", "ZZZ12", "", 1, 6, HarnessScript().Key(9),
         "QQ9ZZZ||2|1|0|1|1|006"},
        {"tab expands a one-letter key", "M", "", 1, 2, HarnessScript().Key(32), "QQ0M/P||2|1|0|1|1|006"},
        {"an unknown key leaves the call", "ZZ", "", 1, 3, HarnessScript().Key(9), "ZZ||2|1|0|1|1|006"},
        {"an empty call matches no station", "", "", 1, 1, HarnessScript().Key(9), "||2|1|0|1|1|006"},
        // Enter by the entry state.
        {"enter, state 0: nothing", "", "", 1, 1, HarnessScript().Key(13), "||1|1|0|1|1|006"},
        {"enter, state 1, three letters: expanded, to the received field", "ZZZ", "", 1, 4,
         HarnessScript().Key(13), "QQ9ZZZ||2|1|0|1|1|006"},
        {"enter, state 1, six characters: only moves", "QQ0ZZZ", "", 1, 7, HarnessScript().Key(13),
         "QQ0ZZZ||2|1|0|1|1|006"},
        {"enter, state 2: call field, position 1", "", "59", 2, 3, HarnessScript().Key(13), "|59|1|1|0|1|1|006"},
        {"enter, state 3: logged", "QQ1ABC", "59", 2, 3, HarnessScript().Key(13), "QQ1ABC|59|2|3|3|1|1|006"},
        {"enter, state 3, a known key: expanded and logged", "ZZZ", "59", 2, 3, HarnessScript().Key(13),
         "QQ9ZZZ|59|2|3|3|1|1|006"},
        {"enter, state 3, two characters and no key: nothing", "ZZ", "59", 2, 3, HarnessScript().Key(13).Keys("1"),
         "ZZ|591|2|4|0|1|1|006"},
        // F12 never expands.
        {"f12, state 1: to the received field", "ZZZ", "", 1, 2, HarnessScript().Ext(134), "ZZZ||2|1|0|1|1|006"},
        {"f12, state 2: to the call field", "", "59", 2, 3, HarnessScript().Ext(134), "|59|1|1|0|1|1|006"},
        {"f12, state 3: logged", "QQ1ABC", "59", 1, 2, HarnessScript().Ext(134), "QQ1ABC|59|1|2|3|1|1|006"},
        {"f12, state 3, three characters: refused", "ZZZ", "59", 1, 2, HarnessScript().Ext(134).Keys("Q"),
         "ZQZZ|59|1|3|0|1|1|006"},
        {"f12, state 0: nothing", "", "", 2, 1, HarnessScript().Ext(134), "||2|1|0|1|1|006"},
        // Esc and the apostrophe.
        {"esc empties the call", "QQ1ABC", "59", 1, 4, HarnessScript().Key(27), "|59|1|1|0|1|1|006"},
        {"esc empties the received field", "QQ1ABC", "59", 2, 2, HarnessScript().Key(27), "QQ1ABC||2|1|0|1|1|006"},
        {"apostrophe: the call's end", "QQ1ABC", "59", 2, 1, HarnessScript().Key(39), "QQ1ABC|59|1|7|0|1|1|006"},
        // Requests, bands and modes.
        {"alt+w drops the entry", "QQ1ABC", "", 1, 7, HarnessScript().Ext(17), "QQ1ABC||1|7|2|1|1|006"},
        {"alt+e with an empty log: nothing", "QQ1ABC", "", 1, 7, HarnessScript().Ext(18).Keys("X"),
         "QQ1ABCX||1|8|0|1|1|006"},
        {"alt+v: the other band", "QQ1", "", 1, 4, HarnessScript().Ext(47), "QQ1||1|4|1|2|1|006"},
        {"alt+b", "QQ1", "", 1, 4, HarnessScript().Ext(48), "QQ1||1|4|1|2|1|006"},
        {"alt+f1", "QQ1", "", 1, 4, HarnessScript().Ext(104), "QQ1||1|4|1|2|1|006"},
        {"alt+f2", "QQ1", "", 1, 4, HarnessScript().Ext(105), "QQ1||1|4|1|2|1|006"},
        {"alt+m: the other mode", "QQ1", "", 1, 4, HarnessScript().Ext(50), "QQ1||1|4|1|1|2|006"},
        {"ctrl+f1", "QQ1", "", 1, 4, HarnessScript().Ext(94), "QQ1||1|4|1|1|2|006"},
        {"ctrl+f2", "QQ1", "", 1, 4, HarnessScript().Ext(95), "QQ1||1|4|1|1|2|006"},
        // Cursor keys.
        {"home then a letter inserts at the start", "Q1ABC", "", 1, 6, HarnessScript().Ext(71).Keys("Q"),
         "QQ1ABC||1|2|0|1|1|006"},
        {"left, left, right", "QQ1ABC", "", 1, 7, HarnessScript().Ext(75).Ext(75).Ext(77), "QQ1ABC||1|6|0|1|1|006"},
        {"left stops at 1", "QQ", "", 1, 1, HarnessScript().Ext(75), "QQ||1|1|0|1|1|006"},
        {"right stops after the text", "QQ", "", 1, 3, HarnessScript().Ext(77), "QQ||1|3|0|1|1|006"},
        {"end in the received field", "QQ1ABC", "123", 2, 1, HarnessScript().Ext(79), "QQ1ABC|123|2|4|0|1|1|006"},
        {"del under the cursor", "QQ1ABC", "", 1, 1, HarnessScript().Ext(83), "Q1ABC||1|1|0|1|1|006"},
        {"del behind the text: nothing", "QQ1ABC", "", 1, 7, HarnessScript().Ext(83), "QQ1ABC||1|7|0|1|1|006"},
        {"del in the received field", "QQ1ABC", "123", 2, 2, HarnessScript().Ext(83), "QQ1ABC|13|2|2|0|1|1|006"},
        // The sent number.
        {"pgup steps it", "", "", 1, 1, HarnessScript().Ext(73).Keys("Q"), "Q||1|2|0|1|1|007"},
        {"pgdn steps it back", "", "", 1, 1, HarnessScript().Ext(81).Keys("Q"), "Q||1|2|0|1|1|005"},
        // Keys of no table.
        {"other codes and extended keys change nothing", "QQ1", "5", 2, 2,
         HarnessScript().Key(3).Key(10).Key(127).Key(200).Key('.').Key(':').Key('@').Key('-').Ext(59).Ext(200).Keys("7"),
         "QQ1|57|2|3|0|1|1|006"},
    };
    for (auto& c : cases) EXPECT_EQ(RunEntryCase(c), c.after) << c.name;
}

TEST(EntryLine, AnExpandedCallHoldsOnlyCallCharacters) {
    // A list line with a control byte and a lower-case letter in its call.
    auto r = HarnessRun(HarnessScript().Keys("XYZ").Key(9), [] {
        QralogOperatingScreen(1, 7);
        QraLoop.request = RequestNone;
        QraStationList.count = 1;
        // The hex escape ends before X, which is no hex digit, so the byte is 1 and the call is
        // eight bytes long. Expansion must drop that byte and turn the p into P, leaving the seven
        // characters QQ0XYZP.
        snprintf(QraStationList.call[1], 13, "QQ0\x01XYZp");
        snprintf(QraStationList.key[1], 4, "XYZ");
        for (;;) {
            DispatchKey();
            fprintf(stderr, "%s\n", QralogEntrySummary().c_str());
        }
    });
    // Searched for, not compared whole, because the output also has a line for each of the letters
    // typed before Tab.
    EXPECT_NE(r.err.find("QQ0XYZP||2|1|0|1|1|006\n"), std::string::npos) << r.err;
    // The eighth column must be blank: a control byte kept as a character would push the P into
    // it.
    EXPECT_EQ(r.screen.Text(21, 21, 8), "QQ0XYZP ");
}

TEST(EntryLine, PgDnStopsAtOne) {
    // The stop at 1 belongs to the key: ShowSentNumber itself steps from 1 down to 0, as the sent
    // number tests expect. The Q typed afterwards shows that the entry still takes keys.
    EntryCase c = {"", "", "", 1, 1, HarnessScript().Ext(81).Keys("Q"), "Q||1|2|0|1|1|001"};
    EXPECT_EQ(RunEntryCase(c, nullptr, 2), c.after);
}

// Request 3 in the expected entry means logged, 0 means not. "1234" shows that digits alone are
// turned down as well, while the question mark lets "QQ?A" through without any digit.
TEST(EntryLine, ALongCallWithoutADigitShowsCallAndIsNotLogged) {
    // Call, Enter (13) or F12 (134), whether "CALL?" shows at column 46, the entry after.
    const struct {
        const char* call;
        int key;
        bool callShown;
        const char* after;
    } cases[] = {
        {"QQABC", 13, true, "QQABC|59|2|3|0|1|1|006"},  {"QQABC", 134, true, "QQABC|59|2|3|0|1|1|006"},
        {"1234", 13, true, "1234|59|2|3|0|1|1|006"},    {"QQ?A", 13, false, "QQ?A|59|2|3|3|1|1|006"},
        {"QQ1", 134, false, "QQ1|59|2|3|0|1|1|006"},  // three characters: refused without a message
    };
    for (auto& k : cases) {
        HarnessScript keys;
        // Enter is a plain code but F12 an extended one, so 134 has to go through Ext.
        if (k.key == 13) keys.Key(13);
        else keys.Ext(k.key);
        EntryCase c = {"", k.call, "59", 2, 3, keys, ""};
        HarnessResult r;
        EXPECT_EQ(RunEntryCase(c, &r), k.after) << k.call;
        // Compares two truth values, so a message that shows without cause fails just like a
        // missing one.
        EXPECT_EQ(r.screen.Text(46, 21, 5) == "CALL?", k.callShown) << k.call;
        EXPECT_EQ(r.screen.Attr(46, 21), 0x71) << k.call;  // blue on light grey
        // The received field starts at column 39, so position 3 is 39 + 3 - 1 = 41.
        EXPECT_EQ(r.screen.cursorCol, 41) << k.call;       // back in the received field at position 3
    }
}

TEST(EntryLine, FieldsOnScreenAndTheCursor) {
    HarnessResult r;
    // The snapshot falls between the last letter and Tab, while the call field is still active.
    // Tab then looks up "QQ1", which is no key in the list, so the call stays as typed.
    EntryCase c = {"", "", "", 1, 1, HarnessScript().Keys("QQ1ABCDEFGHI").Snap().Key(9).Keys("1234567"), ""};
    RunEntryCase(c, &r);
    // Stops the test here if the snapshot is missing, since the next lines index it.
    ASSERT_EQ(r.snaps.size(), 1u);
    // The call fills columns 21-32 and the cursor waits in column 33.
    EXPECT_EQ(r.snaps[0].Text(21, 21, 13), "QQ1ABCDEFGHI ");
    EXPECT_EQ(r.snaps[0].cursorCol, 33);
    EXPECT_EQ(r.snaps[0].cursorRow, 21);
    EXPECT_EQ(r.screen.Text(34, 21, 3), "006");
    EXPECT_EQ(r.screen.Text(39, 21, 8), "1234567 ");
    // Seven digits fill columns 39-45, and the cursor at position 8 stands in 46.
    EXPECT_EQ(r.screen.cursorCol, 46);
    // Runs over the gaps and the sent number too, so the whole stretch must have one colour,
    // including the columns where the cursor waits behind a full field.
    for (int col = 21; col <= 46; col++) EXPECT_EQ(r.screen.Attr(col, 21), 0x71) << col;
}

TEST(EntryLine, StandInsActAsTheKeysTerminalsTake) {
    // Alt+E and Alt+H, which the menu bars of VTE terminals take, and their stand-ins Alt+L and Alt+G:
    // the same screen after each pair, unlike the screen with no key.
    const struct {
        const char* name;
        int scan, standIn;
    } pairs[] = {{"Alt+E, the log editor: Alt+L", 18, 38}, {"Alt+H, the help: Alt+G", 35, 34}};
    auto run = [](int scan) {
        HarnessScript s;
        s.Idle(100);
        // Scan 0 stands for no key and gives the screen the pairs are measured against.
        if (scan) s.Ext(scan);
        s.Idle(1000);
        return HarnessRun(s, [] {
            QralogOperatingScreen(1, 1);
            // Alt+E does nothing while the log is empty, so without this QSO its screen would
            // equal the idle one.
            QralogLogDirect("QQ2XYZ", "5");
            QralogRunPasses();
        });
    };
    std::string idle = run(0).screen.Dump();
    for (auto& p : pairs) {
        HarnessResult original = run(p.scan), standIn = run(p.standIn);
        // Without this check, two keys that both did nothing would pass the comparison below.
        EXPECT_NE(original.screen.Dump(), idle) << p.name;
        EXPECT_EQ(standIn.screen.Dump(), original.screen.Dump()) << p.name;
    }
}
