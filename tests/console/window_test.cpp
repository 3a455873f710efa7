// Windows: opening, resetting, writing at a place, and scrolling that stays inside the window.
#include <gtest/gtest.h>

#include <string>

#include "console/window.h"
#include "platform/screen.h"
#include "tests/console/picture.h"

/* ------------------------------------------------------------ OpenWindow */

TEST(OpenWindow, ClearsOnlyItsRectangleInItsColoursWithTheCursorHome) {
    // FillScreen repeats the eight letters along each row, so column c holds letter (c - 1) % 8
    // counted from a: column 4 is d, column 10 is b. A cell cleared by mistake shows as a missing
    // letter.
    FillScreen("abcdefgh");
    OpenWindow(5, 3, 9, 4, 4, 14);
    // Rows 2 to 5 and columns 4 to 10 are the 5 by 2 window plus a one-cell frame that must keep
    // its letters and attribute 0x07. OpenWindow takes the background before the text colour,
    // AttrOf the other way round, hence 4, 14 against 14, 4.
    ExpectRows(2, 4, 10, {"defghab", "d     b", "d     b", "defghab"},
               {".......", ".RRRRR.", ".RRRRR.", "......."}, {{'.', 0x07}, {'R', AttrOf(14, 4)}});
    EXPECT_EQ(Screen.left, 5);
    EXPECT_EQ(Screen.top, 3);
    EXPECT_EQ(Screen.right, 9);
    EXPECT_EQ(Screen.bottom, 4);
    EXPECT_EQ(ScreenWhereX(), 1);
    EXPECT_EQ(ScreenWhereY(), 1);
}

TEST(OpenWindow, ARectangleThatDoesNotFitClearsTheWindowAlreadyCurrent) {
    // Rectangles off the screen or inverted: the window stays, but colours and clearing still apply to it.
    const struct { int left, top, right, bottom; } bad[] = {
        {9, 3, 5, 4}, {5, 4, 9, 3}, {0, 3, 9, 4}, {5, 0, 9, 4}, {5, 3, 81, 4}, {5, 3, 9, 26},
    };
    for (auto& b : bad) {
        FillScreen("abcdefgh");
        OpenWindow(5, 3, 9, 4, 4, 14);
        // Leaves text in the window, so the blank rows expected below prove that the refused
        // rectangle still cleared it.
        WriteAt(2, 2, 14, "QQ1");
        OpenWindow(b.left, b.top, b.right, b.bottom, 2, 15);
        std::string where = std::to_string(b.left) + "," + std::to_string(b.top) + "," + std::to_string(b.right) +
                            "," + std::to_string(b.bottom);
        SCOPED_TRACE(where);
        ExpectRows(2, 4, 10, {"defghab", "d     b", "d     b", "defghab"},
                   {".......", ".GGGGG.", ".GGGGG.", "......."}, {{'.', 0x07}, {'G', AttrOf(15, 2)}});
        EXPECT_EQ(Screen.left, 5);
        EXPECT_EQ(Screen.top, 3);
        EXPECT_EQ(Screen.right, 9);
        EXPECT_EQ(Screen.bottom, 4);
    }
}

TEST(ResetScreen, ClearsTheWholeScreenLightGreyOnBlack) {
    FillScreen("QQ1ABC");
    // A small window in other colours is current first, so the reset has to reach beyond it;
    // clearing just the current window would leave letters around it.
    OpenWindow(10, 10, 20, 12, 5, 13);
    ResetScreen();
    for (int r = 1; r <= ScreenRows; r++) {
        EXPECT_EQ(RowPicture(r, 1, ScreenCols), std::string(ScreenCols, ' ')) << "row " << r;
        EXPECT_EQ(AttrPicture(r, 1, ScreenCols, {{'.', 0x07}}), std::string(ScreenCols, '.')) << "row " << r;
    }
    EXPECT_EQ(Screen.left, 1);
    EXPECT_EQ(Screen.top, 1);
    EXPECT_EQ(Screen.right, ScreenCols);
    EXPECT_EQ(Screen.bottom, ScreenRows);
    EXPECT_EQ(ScreenWhereX(), 1);
    EXPECT_EQ(ScreenWhereY(), 1);
}

/* --------------------------------------------------------------- WriteAt */

TEST(WriteAt, WritesRelativeToTheWindowInItsColourOnTheKeptBackground) {
    FillScreen("abcdefgh");
    OpenWindow(5, 3, 20, 6, 1, 7);
    // Window cell (3, 2) is screen column 5 + 3 - 1 = 7 and row 3 + 2 - 1 = 4. Only a text colour
    // is passed, so background 1 has to come from the window.
    WriteAt(3, 2, 14, "QQ1ABC");
    WriteAt(1, 4, 135, "599");
    ExpectRows(4, 6, 14, {" QQ1ABC  "}, {"WYYYYYYWW"}, {{'W', AttrOf(7, 1)}, {'Y', AttrOf(14, 1)}});
    ExpectRows(6, 4, 9, {"d599  "}, {".BBBWW"}, {{'.', 0x07}, {'W', AttrOf(7, 1)}, {'B', AttrOf(135, 1)}});
    EXPECT_EQ(Screen.attr, AttrOf(135, 1)) << "the text colour stays set for the next write";
}

TEST(WriteAt, WritesAtMost255Characters) {
    ResetScreen();
    WriteAt(1, 1, 7, std::string(300, 'Q').c_str());
    // 255 = three full rows and 15 cells of the fourth.
    EXPECT_EQ(RowPicture(3, 1, 80), std::string(80, 'Q'));
    // This row shows the limit: without it, 300 - 240 = 60 letters would stand here instead of 15.
    EXPECT_EQ(RowPicture(4, 1, 17), std::string(15, 'Q') + "  ");
    EXPECT_EQ(RowPicture(5, 1, 80), std::string(80, ' '));
}

/* ------------------------------------------------------------- scrolling */

TEST(WindowScroll, WritingTheLastCellScrollsOnlyTheWindow) {
    FillScreen("abcdefgh");
    OpenWindow(21, 10, 30, 12, 1, 15);
    WriteAt(1, 1, 15, "ROW1");
    WriteAt(1, 2, 15, "ROW2");
    WriteAt(1, 3, 14, "ROW3");
    // Column 10 of row 3 is the window's last cell, so moving on after the X pushes the window up
    // one row: ROW1 is lost, ROW2 and ROW3 rise, and the cursor lands at the start of the emptied
    // row.
    WriteAt(10, 3, 14, "X");
    // The new bottom row is cleared in the attribute current at the scroll.
    ExpectRows(9, 20, 31, {"defghabcdefg", "dROW2      g", "dROW3     Xg", "d          g", "defghabcdefg"},
               {"............", ".WWWWWWWWWW.", ".YYYYWWWWWY.", ".YYYYYYYYYY.", "............"},
               {{'.', 0x07}, {'W', AttrOf(15, 1)}, {'Y', AttrOf(14, 1)}});
    EXPECT_EQ(ScreenWhereX(), 1);
    EXPECT_EQ(ScreenWhereY(), 3);
}

TEST(WindowScroll, WritingTheLastColumnOfAnUpperRowWrapsWithoutScrolling) {
    FillScreen("abcdefgh");
    OpenWindow(21, 10, 30, 12, 1, 15);
    WriteAt(1, 1, 15, "ROW1");
    // The cursor moves on to row 2, still inside the window, so ROW1 has to stay in screen row 10.
    WriteAt(10, 1, 15, "Y");
    ExpectRows(10, 21, 30, {"ROW1     Y", "          "}, {}, {});
    EXPECT_EQ(ScreenWhereX(), 1);
    EXPECT_EQ(ScreenWhereY(), 2);
}
