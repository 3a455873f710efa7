// Line frames, the caption frame, the framed box and the "OK?" prompt, as cells and attributes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/frame.h"
#include "console/window.h"
#include "platform/screen.h"
#include "tests/console/picture.h"

// Text on the whole screen, then the window (11,4)-(30,10) current with light grey on blue, not cleared.
static void FrameSetting() {
    FillScreen("abcdefgh");
    ScreenWindow(11, 4, 30, 10);
    ScreenTextColor(7);
    ScreenTextBackground(1);
}

// Legend of the frame pictures: untouched cells and yellow on blue.
static const AttrLegend FrameLegend = {{'.', 0x07}, {'F', AttrOf(14, 1)}, {'W', AttrOf(7, 1)}};

/* ------------------------------------------------------------ line frames */

TEST(LineFrames, EachFrameAtWindowCellsInItsColourOnTheCurrentBackground) {
    // The frame (2,2)-(7,5) of the window is screen (12,5)-(17,8); closed frames clear what was inside,
    // the panel frame keeps it.
    const struct {
        const char* name;
        void (*draw)(int, int, int, int, int);
        std::vector<std::string> rows, attrs;
    } frames[] = {
        {"single", DrawSingleFrame,
         {"cdefghab", "c┌────┐b", "c│    │b", "c│    │b", "c└────┘b", "cdefghab"},
         {"........", ".FFFFFF.", ".FFFFFF.", ".FFFFFF.", ".FFFFFF.", "........"}},
        {"double", DrawDoubleFrame,
         {"cdefghab", "c╔════╗b", "c║    ║b", "c║    ║b", "c╚════╝b", "cdefghab"},
         {"........", ".FFFFFF.", ".FFFFFF.", ".FFFFFF.", ".FFFFFF.", "........"}},
        {"panel", DrawPanelFrame,
         {"cdefghab", "c╔════╕b", "c║efgh│b", "c║efgh│b", "c╙────┘b", "cdefghab"},
         {"........", ".FFFFFF.", ".F....F.", ".F....F.", ".FFFFFF.", "........"}},
    };
    for (auto& f : frames) {
        SCOPED_TRACE(f.name);
        FrameSetting();
        f.draw(2, 2, 7, 5, 14);
        ExpectRows(4, 11, 18, f.rows, f.attrs, FrameLegend);
        EXPECT_EQ(Screen.attr, AttrOf(14, 1)) << "the frame colour stays the text colour";
        EXPECT_EQ(Screen.left, 11) << "the window is not changed";
    }
}

TEST(LineFrames, NarrowAndFlatSingleFrames) {
    // Pictures of screen columns 11-16, rows 5-7, for frames whose corner is at window (2,2).
    const struct {
        const char* name;
        int right, bottom;
        std::vector<std::string> rows;
    } shapes[] = {
        {"right = left+1: corners and two adjacent verticals", 3, 5, {"c┌┐fgh", "c││fgh", "c││fgh"}},
        {"right = left: the right edge still follows the left", 2, 5, {"c┌┐fgh", "c││fgh", "c││fgh"}},
        {"bottom = top+1: no middle row", 5, 3, {"c┌──┐h", "c└──┘h", "cdefgh"}},
        {"bottom = top: the bottom edge overwrites the top", 5, 2, {"c└──┘h", "cdefgh", "cdefgh"}},
        {"three by three: one cleared cell", 4, 4, {"c┌─┐gh", "c│ │gh", "c└─┘gh"}},
    };
    for (auto& s : shapes) {
        SCOPED_TRACE(s.name);
        FrameSetting();
        DrawSingleFrame(2, 2, s.right, s.bottom, 14);
        ExpectRows(5, 11, 16, s.rows, {}, {});
    }
    FrameSetting();
    DrawSingleFrame(2, 2, 3, 5, 14);
    ExpectRows(8, 11, 16, {"c└┘fgh"}, {".FF..."}, FrameLegend);
}

TEST(LineFrames, ABlinkingColourGivesABlinkingPanelOverKeptText) {
    // The keying-port warning: the window (60,18)-(80,25), not cleared, a panel frame in 135 on blue.
    FillScreen("abcdefgh");
    ScreenWindow(60, 18, 80, 25);
    ScreenTextBackground(1);
    DrawPanelFrame(1, 1, 20, 8, 135);
    std::vector<std::string> rows = {"c╔" + Rep("═", 18) + "╕h"};
    std::vector<std::string> attrs = {"." + Rep("K", 20) + "."};
    for (int r = 19; r <= 24; r++) {
        rows.push_back("c║efghabcdefghabcdef│h");
        attrs.push_back(".K" + Rep(".", 18) + "K.");
    }
    rows.push_back("c╙" + Rep("─", 18) + "┘h");
    attrs.push_back(attrs[0]);
    ExpectRows(18, 59, 80, rows, attrs, {{'.', 0x07}, {'K', 0x97}});
    EXPECT_EQ(RowPicture(17, 59, 80), "cdefghabcdefghabcdefgh") << "the window did not scroll";
}

TEST(LineFrames, ABlinkingColourGivesBlinkingClosedFrames) {
    for (auto draw : {DrawSingleFrame, DrawDoubleFrame}) {
        FrameSetting();
        draw(1, 1, 4, 3, 135);
        for (int col = 11; col <= 14; col++) EXPECT_EQ(ScreenAttrAt(col, 4), 0x97) << "column " << col;
        EXPECT_EQ(ScreenAttrAt(12, 5), 0x97) << "the cleared interior has the frame's attribute";
    }
}

/* ---------------------------------------------------------- caption frame */

TEST(CaptionFrame, ThreeRowsFromTheCursorWithTheMiddleKept) {
    // A function-key box: window (23,23)-(29,25), cyan on black, caption frame of width 6.
    FillScreen("abcdefgh");
    ScreenWindow(23, 23, 29, 25);
    ScreenTextColor(3);
    ScreenTextBackground(0);
    DrawCaptionFrame(6);
    ExpectRows(22, 22, 30, {"fghabcdef", "f╒════╕ef", "f│habc│ef", "f└────┘ef"},
               {".........", ".CCCCCC..", ".C....C..", ".CCCCCC.."}, {{'.', 0x07}, {'C', AttrOf(3, 0)}});
    EXPECT_EQ(ScreenWhereX(), 7);
    EXPECT_EQ(ScreenWhereY(), 3);
}

/* -------------------------------------------------------- box and prompt */

TEST(Box, FiveRowsFramedWithAPlainLastColumnAndTheInnerWindowCurrent) {
    FillScreen("abcdefgh");
    DrawBox(10, 5, 8, 1, 3);
    std::string middle = "a║" + Rep(" ", 7) + "║ d";
    ExpectRows(4, 9, 20,
               {"abcdefghabcd", "a╔" + Rep("═", 7) + "╗ d", middle, middle, middle, "a╚" + Rep("═", 7) + "╝ d",
                "abcdefghabcd"},
               {"............", ".BBBBBBBBBB.", ".BBIIIIIBBB.", ".BBIIIIIBBB.", ".BBIIIIIBBB.", ".BBBBBBBBBB.",
                "............"},
               {{'.', 0x07}, {'B', AttrOf(3, 1)}, {'I', AttrOf(15, 3)}});
    EXPECT_EQ(Screen.left, 12);
    EXPECT_EQ(Screen.top, 6);
    EXPECT_EQ(Screen.right, 16);
    EXPECT_EQ(Screen.bottom, 8);
    EXPECT_EQ(Screen.attr, AttrOf(15, 3));
}

// Legend of the prompt pictures: outside, the box, its empty inner cells, its texts.
static const AttrLegend PromptLegend = {
    {'.', 0x07}, {'O', AttrOf(1, 3)}, {'W', AttrOf(15, 1)}, {'T', AttrOf(3, 1)}};

TEST(Prompt, TitleOnTheFirstInnerRowOkOnTheThirdInInvertedColours) {
    // The own-call prompt: box columns 29-48, rows 6-10, frame colour 1 on background 3.
    FillScreen("abcdefgh");
    ShowPrompt("OWN CALL:", 29, 6, 3, 1);
    std::string edge = Rep("═", 17);
    ExpectRows(6, 28, 49,
               {"d╔" + edge + "╗ a", "d║    OWN CALL:    ║ a", "d║" + Rep(" ", 17) + "║ a",
                "d║       OK?       ║ a", "d╚" + edge + "╝ a"},
               {"." + Rep("O", 20) + ".", ".OOWWWTTTTTTTTTWWWOOO.", ".OO" + Rep("W", 15) + "OOO.",
                ".OOWWWWWWTTTWWWWWWOOO.", "." + Rep("O", 20) + "."},
               PromptLegend);
    EXPECT_EQ(Screen.left, 31);
    EXPECT_EQ(Screen.top, 7);
    EXPECT_EQ(Screen.right, 45);
    EXPECT_EQ(Screen.bottom, 9);
    EXPECT_EQ(Screen.attr, AttrOf(3, 1)) << "the caller writes its input in the inverted colours";
}

TEST(Prompt, TitleIsCutToTwelveCharacters) {
    // Screen rows 7-8, columns 30-46: the inner window 31-45 between two cells of the box.
    const struct { const char* title; const char* row; const char* attrs; } titles[] = {
        {"QQ1ABCDEFGHIJKL", "    QQ1ABCDEFGHI ", "OWWWTTTTTTTTTTTTO"},
        {"QQ1ABCDEFGHI", "    QQ1ABCDEFGHI ", "OWWWTTTTTTTTTTTTO"},
        {"SENT  NR: ", "    SENT  NR:    ", "OWWWTTTTTTTTTTWWO"},
        {"", "                 ", "OWWWWWWWWWWWWWWWO"},
    };
    for (auto& t : titles) {
        SCOPED_TRACE(t.title);
        FillScreen("abcdefgh");
        ShowPrompt(t.title, 29, 6, 3, 1);
        ExpectRows(7, 30, 46, {t.row, Rep(" ", 17)}, {t.attrs}, PromptLegend);  // nothing spills onto row 8
    }
}
