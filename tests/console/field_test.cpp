// The input field: every key, the width and capacity limits, the redraw, and the Alt+X exit.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "console/field.h"
#include "console/window.h"
#include "platform/screen.h"
#include "tests/harness/harness.h"

// Key codes of the tests.
enum { Bs = 8, Enter = 13, Esc = 27, Home = 71, Left = 75, Right = 77, End = 79, Del = 83, AltX = 45 };

// Runs the own-call field (34,8), cyan background, red text, on a starting text; the child
// reports the text EditField returned as "[TEXT]".
static HarnessResult RunField(const char* start, int width, const HarnessScript& script) {
    // The lambda below captures this copy by value, so the text it runs with does not depend on
    // the caller's pointer staying valid.
    std::string first = start;
    return HarnessRun(script, [first, width] {
        // One byte more than the capacity leaves room for the terminating zero; snprintf cuts a
        // longer starting text instead of writing past the buffer.
        char text[FieldCapacity + 1];
        snprintf(text, sizeof text, "%s", first.c_str());
        // The same buffer is the starting text and the result, as EditField edits it in place.
        // Background 3 and text colour 4 give the attribute 0x34 that the screen tests look for.
        EditField(34, 8, width, 3, 4, text);
        // The brackets keep spaces at either end visible and tell a returned empty text, "[]",
        // from a field that never returned, which leaves stderr empty.
        fprintf(stderr, "[%s]", text);
    });
}

/* ------------------------------------------------------------------- keys */

TEST(EditField, KeysAndLimits) {
    // What the field returns after each script ("" when it is still waiting for a key).
    const struct {
        const char* name;
        const char* start;
        int width;
        // Key and Ext must not be mixed up: 71 is Home as an extended key but the letter G as a
        // plain one, and 45 is Alt+X or "-".
        HarnessScript keys;
        const char* result;
    } cases[] = {
        {"lower case becomes upper", "", 12, HarnessScript().Keys("qq1abc/p").Key(Enter), "QQ1ABC/P"},
        {"width 8 takes an 8th character and refuses a 9th", "", 8, HarnessScript().Keys("QQ1ABCDEF").Key(Enter),
         "QQ1ABCDE"},
        {"a full field refuses an insert at the start", "ABC", 3,
         HarnessScript().Ext(Home).Keys("X").Key(Enter), "ABC"},
        {"a width above 12 stops at 12", "", 20, HarnessScript().Keys("ABCDEFGHIJKLMNO").Key(Enter),
         "ABCDEFGHIJKL"},
        {"a starting text longer than the width is kept and takes no more", "QQ1ABCDEFG", 8,
         HarnessScript().Keys("X").Key(Enter), "QQ1ABCDEFG"},
        {"a starting text longer than the width can be shortened", "QQ1ABCDEFG", 8,
         HarnessScript().Key(Bs).Key(Bs).Key(Bs).Keys("X").Key(Enter), "QQ1ABCDX"},
        {"'-' and '.' are refused, space and '/' taken", "", 12, HarnessScript().Keys("QQ-1.A B/P").Key(Enter),
         "QQ1A B/P"},
        {"other plain keys do nothing", "A", 12,
         HarnessScript().Key(9).Key(1).Keys("?").Key(10).Key(200).Keys("B").Key(Enter), "AB"},
        {"extended keys whose scan codes look like characters insert nothing", "A", 12,
         HarnessScript().Ext(32).Ext(47).Ext(48).Ext(30).Ext(59).Ext(72).Ext(Enter).Keys("B").Key(Enter), "AB"},
        {"Enter on an empty field does nothing", "", 12, HarnessScript().Key(Enter), ""},
        {"after Enter on empty, typing goes on", "", 12, HarnessScript().Key(Enter).Keys("Q").Key(Enter), "Q"},
        {"Esc then Enter does nothing", "QQ1ABC", 12, HarnessScript().Key(Esc).Key(Enter), ""},
        {"Esc then a character and Enter", "QQ1ABC", 12,
         HarnessScript().Key(Esc).Key(Enter).Keys("QQ2X").Key(Enter), "QQ2X"},
        {"Esc puts the position at 1", "QQ1ABC", 12, HarnessScript().Ext(Left).Key(Esc).Keys("AB").Key(Enter),
         "AB"},
        {"Enter on the starting text returns it", "QQ1ABC", 12, HarnessScript().Key(Enter), "QQ1ABC"},
        {"Home then typing inserts at the start", "ABC", 12, HarnessScript().Ext(Home).Keys("QQ").Key(Enter),
         "QQABC"},
        {"a character is inserted at the position", "ABC", 12, HarnessScript().Ext(Left).Keys("X").Key(Enter),
         "ABXC"},
        {"End then Del removes nothing", "ABC", 12, HarnessScript().Ext(Home).Ext(End).Ext(Del).Key(Enter), "ABC"},
        {"End puts the position after the text", "ABC", 12, HarnessScript().Ext(Home).Ext(End).Keys("D").Key(Enter),
         "ABCD"},
        {"Del removes the character at the position", "ABC", 12, HarnessScript().Ext(Home).Ext(Del).Key(Enter),
         "BC"},
        {"Del of the only character leaves an empty field", "A", 12,
         HarnessScript().Ext(Home).Ext(Del).Key(Enter), ""},
        {"Backspace at position 1 removes nothing", "ABC", 12, HarnessScript().Ext(Home).Key(Bs).Key(Enter), "ABC"},
        {"Backspace removes the character left of the position", "ABC", 12,
         HarnessScript().Ext(Left).Key(Bs).Keys("X").Key(Enter), "AXC"},
        {"Backspace at the end", "ABC", 12, HarnessScript().Key(Bs).Key(Bs).Key(Enter), "A"},
        {"Backspace on an empty field", "", 12, HarnessScript().Key(Bs).Keys("A").Key(Enter), "A"},
        {"Left stops at position 1", "ABC", 12,
         HarnessScript().Ext(Left).Ext(Left).Ext(Left).Ext(Left).Ext(Left).Keys("Q").Key(Enter), "QABC"},
        {"Right stops after the last character", "ABC", 12,
         HarnessScript().Ext(Home).Ext(Right).Ext(Right).Ext(Right).Ext(Right).Keys("Q").Key(Enter), "ABCQ"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Positions count from 1 and editing starts after the last character. For "ABC", Left
        // moves to position 3, Backspace then removes the B, and X goes in between: "AXC". With
        // ten characters in a field of width 8, one Backspace is not enough to make room: three
        // leave seven, so X fits as the eighth.
        auto r = RunField(c.start, c.width, c.keys);
        // An empty expectation means that EditField kept waiting: the script runs dry inside it
        // and the report after the call is never printed.
        if (c.result[0] == 0) {
            EXPECT_EQ(r.end, EndOutOfKeys);
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.end, EndReturned);
            EXPECT_EQ(r.err, std::string("[") + c.result + "]");
            // Each script with a result ends in Enter, so a key left over would mean that the
            // field returned too early.
            EXPECT_EQ(r.keysLeft, 0u) << "Enter returned at once";
        }
    }
}

/* ----------------------------------------------------------------- screen */

TEST(EditField, RedrawsTheFieldAfterEveryKeyWithTheCursorAtThePosition) {
    // The script has no Enter on purpose: only the three snapshots count, taken after typing,
    // after Left and after Backspace.
    auto r = RunField("", 8, HarnessScript().Keys("qq1").Snap().Ext(Left).Snap().Key(Bs).Snap());
    // This has to stop the test on failure, because the loop below indexes three snapshots.
    ASSERT_EQ(r.snaps.size(), 3u);
    // The cursor column is 34 plus the position minus 1. After "QQ1" the position is 4, column 37;
    // Left gives 36; Backspace removes the second Q and gives 35.
    const struct { const char* text; int cursorCol; } shown[] = {
        {"QQ1      ", 37}, {"QQ1      ", 36}, {"Q1       ", 35},
    };
    for (int i = 0; i < 3; i++) {
        auto& s = r.snaps[i];
        // Eleven columns from 33 take in one cell outside the field on each side, so a redraw that
        // spills over shows up.
        EXPECT_EQ(s.Text(33, 8, 11), std::string(" ") + shown[i].text + " ") << "snap " << i;
        // A width of 8 paints nine cells, 34 to 42, which leaves the cursor a place after the
        // eighth character.
        for (int col = 34; col <= 42; col++) EXPECT_EQ(s.Attr(col, 8), 0x34) << "snap " << i << " column " << col;
        EXPECT_EQ(s.Attr(33, 8), 0x07);
        EXPECT_EQ(s.Attr(43, 8), 0x07);
        EXPECT_EQ(s.cursorCol, shown[i].cursorCol) << "snap " << i;
        EXPECT_EQ(s.cursorRow, 8);
    }
}

TEST(EditField, LeavesTheFieldWindowCurrent) {
    auto r = HarnessRun(HarnessScript().Keys("QQ1ABC").Key(Enter), [] {
        char text[FieldCapacity + 1] = "";
        EditField(34, 8, 8, 3, 4, text);
        // ScreenWhereX counts from the left edge of the current window, so six characters give 7
        // here, not screen column 40.
        fprintf(stderr, "%d %d %d %d %d", Screen.left, Screen.top, Screen.right, Screen.bottom, ScreenWhereX());
    });
    EXPECT_EQ(r.err, "34 8 42 8 7");
    EXPECT_EQ(r.screen.Text(34, 8, 9), "QQ1ABC   ");
}

TEST(EditField, AltXResetsTheScreenAndEndsTheProgramWithZero) {
    auto r = HarnessRun(HarnessScript().Keys("C").Ext(AltX).Keys("D").Key(Enter), [] {
        // The window and its text give the exit something to clear; on a blank screen the checks
        // below would prove little.
        OpenWindow(10, 5, 40, 15, 1, 14);
        WriteAt(1, 1, 14, "QQ1ABC");
        char text[FieldCapacity + 1] = "AB";
        EditField(34, 8, 8, 3, 4, text);
        // Printed only if EditField comes back, so the empty stderr expected below shows that the
        // program ended inside the call.
        fprintf(stderr, "returned");
    });
    EXPECT_EQ(r.end, EndExited);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    // D and Enter stay unread: nothing is taken from the keyboard after Alt+X.
    EXPECT_EQ(r.keysLeft, 2u);
    for (int row = 1; row <= 25; row++) {
        EXPECT_EQ(r.screen.Row(row), std::string(80, ' ')) << "row " << row;
        // ASSERT ends the test at the first wrong cell; EXPECT could report up to 2000 of them.
        for (int col = 1; col <= 80; col++) ASSERT_EQ(r.screen.Attr(col, row), 0x07) << col << "," << row;
    }
    EXPECT_EQ(r.screen.cursorCol, 1);
    EXPECT_EQ(r.screen.cursorRow, 1);
}

/* -------------------------------------------------------------- own call */

TEST(EditOwnCall, RefusesACallOfSpacesAndKeepsTheCallTrimmed) {
    // What the own-call field returns ("" while it still waits for a call).
    const struct {
        const char* name;
        const char* start;
        HarnessScript keys;
        const char* result;
    } cases[] = {
        {"typed spaces only", "", HarnessScript().Keys("   ").Key(Enter), ""},
        {"spaces from the settings only", "        ", HarnessScript().Key(Enter), ""},
        {"refused, then a call", "", HarnessScript().Keys("  ").Key(Enter).Keys("qq1ab").Key(Enter), "QQ1AB"},
        {"spaces around a typed call", "", HarnessScript().Keys(" qq1ab  ").Key(Enter), "QQ1AB"},
        {"a space inside stays", "", HarnessScript().Keys("QQ1 AB").Key(Enter), "QQ1 AB"},
        {"the call of the settings", "QQ1ABC", HarnessScript().Key(Enter), "QQ1ABC"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string first = c.start;
        auto r = HarnessRun(c.keys, [first] {
            char text[FieldCapacity + 1];
            snprintf(text, sizeof text, "%s", first.c_str());
            // EditOwnCall is given only the two colours; the place of the field, column 34 of row
            // 8, is its own and is checked below.
            EditOwnCall(3, 4, text);
            fprintf(stderr, "[%s]", text);
        });
        if (c.result[0] == 0) {
            EXPECT_EQ(r.end, EndOutOfKeys);
            EXPECT_EQ(r.err, "");
            // The field stays open and shows that the spaces were nothing.
            EXPECT_EQ(r.screen.Text(34, 8, 9), std::string(9, ' '));
            EXPECT_EQ(r.screen.Attr(34, 8), 0x34);
            // The cursor is back on the first column, so the refused spaces are gone from the text
            // as well and a call typed next starts at position 1.
            EXPECT_EQ(r.screen.cursorCol, 34);
            EXPECT_EQ(r.screen.cursorRow, 8);
        } else {
            EXPECT_EQ(r.end, EndReturned);
            // The closing bracket directly after the call proves the trimming: " qq1ab  " has to
            // come back as "[QQ1AB]", while the space inside "QQ1 AB" stays.
            EXPECT_EQ(r.err, std::string("[") + c.result + "]");
        }
    }
}
