// The key bar while a message is keyed: the label of the message's key and the "STOP" label of Esc
// are lit until the keying ends or Esc stops it, and nothing else of the screen changes.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "keylog/core/entry.h"
#include "keylog/core/state.h"
#include "keylog/core/worked.h"
#include "keylog/keyer/engine.h"
#include "keylog/keyer/keyer.h"
#include "tests/keylog/keyer_support.h"

namespace {

enum { SAltC = 46 };

// Short messages, one for each key, so that each is keyed within a second or two at 40 ms a unit.
const std::vector<std::string> Messages = {
    "F1:  CQ", "F2:  NR", "F3:  TU", "F4:  QRL", "F5:  STN", "F6:  CL?", "F7:  NR?", "F8:  BFR", "F9:  K",
    "F10: E",  " + : TU E", " - : TU N", " \\ : ?",
};

// The run of a script on the CW operating screen with the messages above, QQ2XYZ already worked on
// band 1 in this tour, in the style asked for.
HarnessResult Operate(const HarnessScript& s, bool drav = false) { return KeyerOperate(s, Messages, drav); }

// Row 24 of the key boxes (columns 1-64; the style box beside them is white always) as the lit cells
// show it: the characters drawn white on black (0x0F) at their columns, every other cell a space,
// trailing spaces cut.
std::string LitRow(const HarnessScreen& screen) {
    std::string row(64, ' ');
    for (int c = 1; c <= 64; c++)
        if (screen.Attr(c, 24) == 0x0F) row[c - 1] = screen.Row(24)[c - 1];
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

// The label cells of the key bar (row 24, inside the boxes) and the seconds of the clock.
bool MayDiffer(int col, int row) {
    if (row == 21 && col >= 12 && col <= 19) return true;
    static const int boxes[] = {2, 9, 14, 19, 24, 31, 36, 41, 46, 53, 58};
    if (row == 24)
        for (int b : boxes)
            if (col >= b + 1 && col <= b + 4) return true;
    return false;
}

// The cells two screens differ in, outside the cells that may: "" when none, else the first few.
std::string OtherChanges(const HarnessScreen& a, const HarnessScreen& b, bool keyBarToo) {
    std::string out;
    for (int row = 1; row <= 25; row++)
        for (int col = 1; col <= 80; col++) {
            bool allowed = keyBarToo ? MayDiffer(col, row) : row == 21 && col >= 12 && col <= 19;
            if (allowed) continue;
            if (a.Row(row)[col - 1] != b.Row(row)[col - 1] || a.Attr(col, row) != b.Attr(col, row)) {
                char cell[48];
                snprintf(cell, sizeof cell, "(%d,%d) %02X/%02X ", col, row, a.Attr(col, row), b.Attr(col, row));
                if (out.size() < 200) out += cell;
            }
        }
    return out;
}

}  // namespace

// Each sending key: the screen before it, while its message is keyed, and after the keying ended.
TEST(KeyerSign, TheKeyedMessageLightsItsLabelUntilItEnds) {
    // lit: row 24 while keyed (golden), the key bar's labels at columns 3 (STOP), 10 (F1), 15 (F2),
    // 20 (F3), 25 (F4), 32 (F5), 37 (F6), 42 (F7), 47 (F8), 54 (F9) and 59 (F10).
    const struct {
        const char* name;
        HarnessScript keys;  // the keys that start the message, after the first snapshot
        bool drav;
        const char* lit;
    } cases[] = {
        {"F1", HarnessScript().Ext(SF1), false, "  STOP   BCEM"},
        {"F2", HarnessScript().Ext(SF2), false, "  STOP         NR"},
        {"F3", HarnessScript().Ext(SF3), false, "  STOP              TU"},
        {"F4", HarnessScript().Ext(62), false, "  STOP                   DE"},
        {"F6", HarnessScript().Ext(64), false, "  STOP                              CL ?"},
        {"F8", HarnessScript().Ext(66), false, "  STOP                                         BFR"},
        {"F9", HarnessScript().Ext(SF9), false, "  STOP                                               BCEM"},
        // Ins keys entry 15, the station call and the number: F5 and F2 are lit.
        {"Ins", HarnessScript().Ext(SIns), false, "  STOP         NR               STN"},
        // Messages without a key of their own: only Esc's label says a message is keyed.
        {"plus", HarnessScript().Key('+'), false, "  STOP"},
        {"minus", HarnessScript().Key('-'), false, "  STOP"},
        {"backslash", HarnessScript().Key('\\'), false, "  STOP"},
        {"apostrophe", HarnessScript().Key('\''), false, "  STOP"},
        // Enter in DRAV: search mode with an empty line keys entry 4; CQ mode with a worked call "@ " + entry 8.
        {"Enter, search", HarnessScript().Key(KEnter), true, "  STOP                   DE"},
        {"Enter, CQ, duplicate", HarnessScript().Ext(SAltC).Keys("QQ2XYZ").Key(KEnter), true,
         "  STOP                                         BFR"},
    };
    for (auto& c : cases) {
        HarnessScript s;
        s.Snap();
        s.events.insert(s.events.end(), c.keys.events.begin(), c.keys.events.end());
        s.Snap().Idle(8000).Snap();
        HarnessResult r = Operate(s, c.drav);
        ASSERT_EQ(r.end, EndOutOfKeys) << c.name << r.err;
        ASSERT_EQ(r.snaps.size(), 3u) << c.name;
        ASSERT_NE(KeyerMorse(r.port, 40), "") << c.name << ": nothing was keyed";
        const HarnessScreen &before = r.snaps[0], &during = r.snaps[1], &after = r.snaps[2];
        EXPECT_EQ(LitRow(before), "") << c.name;
        EXPECT_EQ(LitRow(during), c.lit) << c.name;
        EXPECT_EQ(LitRow(after), "") << c.name;
        // The lit labels keep their text; nothing else of the screen changes.
        EXPECT_EQ(during.Row(24).substr(0, 64), before.Row(24).substr(0, 64)) << c.name;
        bool typed = strcmp(c.name, "Enter, CQ, duplicate") == 0;  // its call and the CQ mode are on the screen
        if (!typed) {
            EXPECT_EQ(OtherChanges(before, during, true), "") << c.name;
            EXPECT_EQ(OtherChanges(before, after, false), "") << c.name;
        }
        EXPECT_EQ(OtherChanges(during, after, true), "") << c.name;
    }
}

TEST(KeyerSign, EscStopsTheMessageAndItsLabelGoesOut) {
    // "CQ" takes 1.2 s; Esc after a first look stops it at the end of the character in hand (C, 0.6 s).
    HarnessResult r = Operate(HarnessScript().Ext(SF1).Snap().Key(KEsc).Idle(1000).Snap().Idle(2000));
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_EQ(LitRow(r.snaps[0]), "  STOP   BCEM");
    EXPECT_EQ(LitRow(r.snaps[1]), "");
    EXPECT_EQ(KeyerMorse(r.port, 40), "C");
}

TEST(KeyerSign, AQueuedMessageLightsItsOwnLabelWhenItsTurnComes) {
    // F2 pressed during F1: F1 is lit while CQ is keyed, then F2 while " NR" is keyed after it.
    HarnessResult r = Operate(HarnessScript().Ext(SF1).Ext(SF2).Snap().Idle(1500).Snap().Idle(3000).Snap());
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    ASSERT_EQ(r.snaps.size(), 3u);
    EXPECT_EQ(KeyerMorse(r.port, 40), "CQ|NR");
    EXPECT_EQ(LitRow(r.snaps[0]), "  STOP   BCEM");
    EXPECT_EQ(LitRow(r.snaps[1]), "  STOP         NR");
    EXPECT_EQ(LitRow(r.snaps[2]), "");
}

TEST(KeyerSign, TheAutoSenderKeepsAutoLitAndStopOnlyWhileItKeys) {
    // "E" takes a few units; the pause between repetitions is 1120 ms: AUTO stays lit in it, STOP does not.
    HarnessResult r = Operate(HarnessScript().Ext(SF10).Snap().Idle(600).Snap().Idle(2000).Key('q').Idle(400).Snap());
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    ASSERT_EQ(r.snaps.size(), 3u);
    EXPECT_EQ(LitRow(r.snaps[0]), "  STOP                                                    AUTO");
    EXPECT_EQ(LitRow(r.snaps[1]), "                                                          AUTO");
    EXPECT_EQ(LitRow(r.snaps[2]), "");
}

TEST(KeyerSign, NothingIsLitInSb) {
    // In SB the message keys do nothing and the key bar is not drawn.
    HarnessResult r = HarnessRun(HarnessScript().Ext(SF1).Snap().Idle(500), [] {
        KeylogOperatingScreen(2, 1);
        LoadTexts();
        KeylogRunPasses();
    }, WithTexts(Messages));
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    ASSERT_EQ(r.snaps.size(), 1u);
    EXPECT_EQ(LitRow(r.snaps[0]), "");
    EXPECT_EQ(r.snaps[0].Text(1, 24, 80), std::string(80, ' '));
}
