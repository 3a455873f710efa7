// The operating screen: the layout at start, the score and tour cells, the last QSOs, band and
// mode, and the rate meter.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "qralog/core/clock.h"
#include "qralog/core/opscreen.h"
#include "qralog/core/state.h"
#include "tests/qralog/support.h"

using namespace qra;

namespace {

// The options of a run starting at a time on December 23, 2026.
HarnessOptions At(int hour, int minute, int second = 0) {
    HarnessOptions o;
    o.start = {2026, 12, 23, hour, minute, second};
    return o;
}

// The whole screen, row by row.
std::vector<std::string> Rows(const HarnessScreen& s) {
    std::vector<std::string> rows;
    for (int row = 1; row <= 25; row++) rows.push_back(QralogReadable(s.Row(row)));
    return rows;
}

}  // namespace

TEST(OperatingScreen, LayoutAtStart) {
    auto r = HarnessRun(HarnessScript().Idle(100), [] {
        QralogOperatingScreen(1, 1);
        QralogRunPasses();
    }, At(12, 13, 7));
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    const std::vector<std::string> want = {
        "                              ZOR NEMIGA CONTEST",
        " Last 10 min:      0  ╔════════════════╔═════════════╕",
        "             QSOs/hour║     QSOs   QSO ║Typ QSOs Pts │",
        "                      ║            pts ║ 1    0    0 │",
        "                      ║ 1.8    0     0 ║ 2           │",
        "                      ║ 3.5    0     0 ║ 3           │",
        "                      ║                ║ 4           │",
        "                      ║                ║ 5           │",
        "                      ║                ║ 6           │",
        "                      ║                ║ 7           │",
        "                      ║ QSO-pts:     0 ║ 8           │",
        "  0←─────min─────→60  ║ QRA-pts:     0 ║ Total:    0 │",
        " ╔═QQ1ABC log:══════════════════════════════════════════╕",
        " ║  Mc Band UT      Station      Sent  Rcvd    Pts      │",
        " ║                                                      │",
        " ║                                                      │",
        " ║                                                      │",
        " ║                                                      │",
        " ║                                                      │",
        " ║                                                      │",
        " ║  CW 1.8 12:13:07              001             TOUR   │",  // a first start: " TOUR"
        " ╙──────────────────────────────────────────────────────┘",
        "                                                              qralog for Linux",
        "",
        "",
    };
    EXPECT_EQ(Rows(r.screen), want);

    // Colours: the banner, the blue main area, the grey cells, the footer.
    const struct {
        int col, row, attr;
    } cells[] = {
        {31, 1, 0x0B}, {30, 1, 0x07}, {1, 2, 0x07},  {2, 2, 0x17},  {80, 22, 0x17}, {23, 2, 0x17},
        {29, 5, 0x71}, {39, 5, 0x71}, {29, 6, 0x17}, {24, 11, 0x71}, {39, 12, 0x71}, {41, 12, 0x71},
        {53, 12, 0x71}, {54, 12, 0x17}, {4, 21, 0x71}, {48, 21, 0x71}, {49, 21, 0x4F}, {55, 21, 0x4F},
        {56, 21, 0x17}, {63, 23, 0x03}, {2, 24, 0x03}, {1, 24, 0x07}, {7, 11, 0x16}, {17, 2, 0x17},
    };
    for (auto& c : cells) EXPECT_EQ(r.screen.Attr(c.col, c.row), c.attr) << c.col << "," << c.row;
    EXPECT_EQ(r.screen.cursorCol, 21);
    EXPECT_EQ(r.screen.cursorRow, 21);
}

TEST(OperatingScreen, LastQsosOldestFirstNewestOnRowTwenty) {
    // With three QSOs: three empty rows, then the three; with eight: the newest six.
    const struct {
        int count;
        std::vector<std::string> rows;  // rows 15-20, columns 5-54
    } cases[] = {
        {3,
         {"", "", "", "CW 1.8 12:05    QQ2AA        001  005       6", "CW 1.8 12:05    QQ2AB        002  005       6",
          "CW 1.8 12:05    QQ2AC        003  005       6"}},
        {8,
         {"CW 1.8 12:05    QQ2AC        003  005       6", "CW 1.8 12:05    QQ2AD        004  005       6",
          "CW 1.8 12:05    QQ2AE        005  005       6", "CW 1.8 12:05    QQ2AF        006  005       6",
          "CW 1.8 12:05    QQ2AG        007  005       6", "CW 1.8 12:05    QQ2AH        008  005       6"}},
    };
    for (auto& c : cases) {
        int count = c.count;
        auto r = HarnessRun(HarnessScript(), [count] {
            QralogOperatingScreen(1, 1);
            char call[8] = "QQ2AA";
            for (int i = 0; i < count; i++) {
                call[4] = (char)('A' + i);
                QralogLogDirect(call, "5");
            }
            ShowLastQsos();
        }, At(12, 5));
        QralogExpectArea(r.screen, 5, 50, 15, c.rows);
    }
}

TEST(OperatingScreen, BandAndModeOnTheEntryRowAndTheCurrentBandMarked) {
    HarnessScript keys;
    keys.Idle(100).Keys("QQ2XYZ").Key(13).Keys("5").Key(13).Ext(48).Snap().Ext(50).Snap().Ext(95).Ext(104);
    auto r = HarnessRun(keys, [] {
        QralogOperatingScreen(1, 1);
        QralogRunPasses();
    }, At(12, 5));
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_EQ(r.snaps[0].Text(4, 21, 8), " CW 3.5 ");
    EXPECT_EQ(r.snaps[0].Text(29, 5, 11), "   1     6 ");
    EXPECT_EQ(r.snaps[0].Attr(29, 5), 0x17);  // 1.8 no longer current
    EXPECT_EQ(r.snaps[0].Attr(39, 6), 0x71);  // 3.5 marked
    EXPECT_EQ(r.snaps[1].Text(4, 21, 8), " SB 3.5 ");
    EXPECT_EQ(r.screen.Text(4, 21, 8), " CW 1.8 ");
    EXPECT_EQ(r.screen.Attr(29, 5), 0x71);
    EXPECT_EQ(r.screen.cursorCol, 21);
}

TEST(RateMeter, BarsByRate) {
    // QSOs in the last ten minutes, the rate shown, the bar of column 3 (columns 10-11) on rows 4-12.
    const struct {
        int qsos;
        const char* rate;
        std::vector<std::string> bar;
    } cases[] = {
        {0, "   0", {"", "", "", "", "", "", "", "", "mi"}},
        {6, "  36", {"", "", "", "", "", "", "▄▄", "██", "mi"}},       // one full block, a half above
        {5, "  30", {"", "", "", "", "", "", "▄▄", "██", "mi"}},
        {3, "  18", {"", "", "", "", "", "", "", "▄▄", "mi"}},
        {30, " 180", {"██", "██", "██", "██", "██", "██", "██", "██", "mi"}},  // nine, eight stay visible
        {25, " 150", {"▄▄", "██", "██", "██", "██", "██", "██", "██", "mi"}},  // seven and a half: all fit
    };
    for (auto& c : cases) {
        int qsos = c.qsos;
        auto r = HarnessRun(HarnessScript(), [qsos] {
            QralogOperatingScreen(1, 1);
            QraRate.counters[4] = (uint16_t)qsos;
            QraRate.slot = 1;
            QraRate.column = 3;
            QraRate.previousColumn = 3;
            RateMeter();
        }, At(12, 5));
        EXPECT_EQ(r.screen.Text(17, 2, 4), c.rate) << c.qsos;
        QralogExpectArea(r.screen, 10, 2, 4, c.bar);
        EXPECT_EQ(r.screen.Attr(10, 11), 0x16) << c.qsos;  // brown on blue
    }
}

TEST(OperatingScreen, CountersKeepTheirCellsAndStayApartPastTheirWidths) {
    // The whole draw shows small counts; then the counts grow past each column's width and the cells
    // are refreshed: every counter stands where the whole draw puts it, a number wider than its
    // column keeps a space from its neighbour, and no frame is written over.
    const struct {
        QraTotals grand;
        QraTourTotal tour;
        const char* qso;    // row 11, columns 24-39
        const char* qra;    // row 12, columns 24-39
        const char* total;  // row 12, columns 41-53
        const char* band;   // row 5, columns 29-39
        const char* cell;   // row 4, columns 45-53
    } cases[] = {
        {{999, 99999, 9999}, {99, 999}, " QSO-pts: 99999 ", " QRA-pts:  9999 ", " Total: 10999", " 999 99999 ",
         " 99  999 "},
        {{1200, 123456, 65535}, {100, 12345}, " QSO-pts:123456 ", " QRA-pts: 65535 ", " Total: 18899",
         "1200 123456", "100 12345"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.qso);
        // A refresh after the whole draw of no points, and the whole draw: the same cells.
        for (bool refresh : {true, false}) {
            auto r = HarnessRun(HarnessScript(), [&] {
                QralogOperatingScreen(1, 1);
                QraGrandTotals = c.grand;
                QraBandTotals[1] = c.grand;
                QraTourTotals[1] = c.tour;
                if (refresh) ShowScores();
                else DrawOperatingScreen();
            });
            EXPECT_EQ(r.screen.Text(24, 11, 16), c.qso) << refresh;
            EXPECT_EQ(r.screen.Text(24, 12, 16), c.qra) << refresh;
            EXPECT_EQ(r.screen.Text(41, 12, 13), c.total) << refresh;
            EXPECT_EQ(r.screen.Text(45, 4, 9), c.cell) << refresh;
            if (refresh) {
                EXPECT_EQ(r.screen.Text(29, 5, 11), c.band);
            }
            EXPECT_EQ(r.screen.Text(40, 11, 1), "\xBA") << refresh;  // the panel frames stay
            EXPECT_EQ(r.screen.Text(54, 12, 1), "\xB3") << refresh;
        }
    }
}
