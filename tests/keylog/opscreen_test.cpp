// The operating screen: the layout in each mode, the last QSOs, the tour table, the rate meter and help.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "console/console.h"
#include "keylog/core/clock.h"
#include "keylog/core/logging.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/state.h"
#include "keylog/core/tables.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "tests/keylog/support.h"

/* ------------------------------------------------------------ screen text */

// The screen glyphs the expected rows use, written as UTF-8, with their code page 866 bytes.
static const struct {
    const char* utf8;
    uint8_t cp866;
} Glyphs[] = {
    {"│", 179}, {"╕", 184}, {"║", 186}, {"└", 192}, {"─", 196}, {"╔", 201}, {"═", 205}, {"╙", 211},
    {"╒", 213}, {"┘", 217}, {"█", 219}, {"▄", 220}, {"↑", 24},  {"↓", 25},  {"→", 26},  {"←", 27},
};

// A screen text in UTF-8 (other bytes outside printable ASCII as \xNN), trailing spaces cut.
static std::string Readable(const std::string& cp866) {
    std::string out;
    for (unsigned char c : cp866) {
        const char* glyph = nullptr;
        for (auto& g : Glyphs)
            if (g.cp866 == c) glyph = g.utf8;
        if (glyph) out += glyph;
        else if (c >= 32 && c < 127) out += (char)c;
        else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Compares rows from first on with the expected texts (UTF-8, trailing spaces not needed).
static void ExpectRows(const HarnessScreen& s, int first, const std::vector<std::string>& rows) {
    for (size_t i = 0; i < rows.size(); i++) {
        std::string want = rows[i];
        while (!want.empty() && want.back() == ' ') want.pop_back();
        EXPECT_EQ(Readable(s.Row(first + (int)i)), want) << "row " << first + (int)i;
    }
}

// Compares a column range of rows from first on with the expected texts.
static void ExpectArea(const HarnessScreen& s, int col, int len, int first, const std::vector<std::string>& rows) {
    for (size_t i = 0; i < rows.size(); i++) {
        std::string want = rows[i];
        while (!want.empty() && want.back() == ' ') want.pop_back();
        EXPECT_EQ(Readable(s.Text(col, first + (int)i, len)), want) << "row " << first + (int)i;
    }
}

/* ------------------------------------------------------- operating screen */

// The operating screen of a station on 7 MHz in tour 9, at 07:05, 48 WpM, with 123 QSOs and 456 points.
static void DrawSampleScreen(int modeCode) {
    KeylogOperatingScreen(modeCode);
    Station.band = 3;
    Station.speedIndex = 1;
    Tour.current = 9;
    for (int t = 1; t <= 9; t++) Score.tour[t] = {(uint32_t)t * 2, (uint32_t)t * 3};
    Score.grand = {123, 456};
    Tour.lastHour = 7;
    Tour.lastMinute = 5;
    DrawOperatingScreen();
}

// The rows every mode shares; the modes differ in rows 1-3 and 21-25.
static const std::vector<std::string> SampleRows = {
    " REPUBLIC OF BASHKORTOSTAN OPEN CHAMPIONSHIP (CW)                  Alt+H = HELP",
    " 10 min rate:         ╔════════════════╔════════════════╕",
    "             QSOs/hour║ Mc   QSOs  QSO ║Typ QSOs  Pts   │",
    "                      ║            pts ║                │",
    "                      ║ 1.8            ║  3    6    9   │",
    "                      ║ 3.5            ║  4    8   12   │",
    "                      ║ 7              ║  5   10   15   │",
    "                      ║ 14             ║  6   12   18   │",
    "                      ║ 21             ║  7   14   21   │",
    "                      ║ 28             ║  8   16   24   │",
    "                      ║                ║  9   18   27   │",
    "                      ║ Sum: 123   456 ║                │",
    " ╔═QQ1ABC log:══════════════════════════════════════════╕",
    " ║   N Band UT      Station      Sent  Rcvd  Points:    │",
    " ║                                                      │",
    " ║                                                      │",
    " ║                                                      │",
    " ║                                                      │",
    " ║                                                      │",
    " ║                                                      │",
    " ║     7   07:05:                                       │",
    " ╙──────────────────────────────────────────────────────┘FuncKeys sender: 48 WpM",
    " ╒Esc═╕ ╒F1══╒F2══╒F3══╒F4══╕ ╒F5══╒F6══╒F7══╒F8══╕ ╒F9══╒F10═╕   ╒════════╕",
    " │STOP│ │BCEM│ NR │ TU │ DE │ │ STN│CL ?│NR ?│ BFR│ │BCEM│AUTO│   │        │",
    " └────┘ └────└────└────└────┘ └────└────└────└────┘ └────└────┘   └────PELK┘",
};

// Colours of sample cells: title light cyan on blue, panels light grey on blue, the entry line and the
// totals blue on light grey, the CW status and key boxes cyan on black, the style box white on black.
struct CellColour {
    int col, row, attr;
};

TEST(OperatingScreen, WholeLayoutInEachMode) {
    const struct {
        int modeCode;
        std::map<int, std::string> rows;  // rows that differ from the CW operating screen
        std::vector<CellColour> colours;
    } cases[] = {
        {1, {}, {{23, 23, 0x03}, {10, 24, 0x03}, {58, 21, 0x03}, {60, 22, 0x03}, {72, 25, 0x0F}, {67, 23, 0x0F}}},
        {2,
         {{1, " REPUBLIC OF BASHKORTOSTAN OPEN CHAMPIONSHIP (SB)                  Alt+H = HELP"},
          {22, " ╙──────────────────────────────────────────────────────┘"},
          {23, ""}, {24, ""}, {25, ""}},
         {{58, 21, 0x17}, {60, 22, 0x17}, {10, 24, 0x07}, {72, 25, 0x07}}},
        {3,
         {{2, "                      ╔════════════════╔════════════════╕"},
          {3, "                      ║ Mc   QSOs  QSO ║Typ QSOs  Pts   │"},
          {21, " ║     7   07:05                                        │"},
          {22, " ╙──────────────────────────────────────────────────────┘"},
          {23, ""}, {24, ""}, {25, ""}},
         {{58, 21, 0x17}, {10, 24, 0x07}}},
    };
    const std::vector<CellColour> shared = {
        {2, 1, 0x1B},  {68, 1, 0x17},  {2, 2, 0x17},  {23, 2, 0x17},  {25, 5, 0x17},  {42, 11, 0x17},
        {25, 12, 0x71}, {38, 12, 0x71}, {40, 12, 0x17}, {41, 12, 0x71}, {56, 12, 0x71}, {4, 13, 0x17},
        {4, 21, 0x71},  {55, 21, 0x71}, {56, 21, 0x17}, {70, 5, 0x17},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.modeCode);
        auto r = HarnessRun(HarnessScript(), [&] { DrawSampleScreen(c.modeCode); });
        ASSERT_EQ(r.end, EndReturned);
        std::vector<std::string> want = SampleRows;
        for (auto& row : c.rows) want[row.first - 1] = row.second;
        ExpectRows(r.screen, 1, want);
        for (auto& cell : shared)
            EXPECT_EQ(r.screen.Attr(cell.col, cell.row), cell.attr) << cell.col << "," << cell.row;
        for (auto& cell : c.colours)
            EXPECT_EQ(r.screen.Attr(cell.col, cell.row), cell.attr) << cell.col << "," << cell.row;
        // The cursor waits in the call-sign field.
        EXPECT_EQ(r.screen.cursorCol, 21);
        EXPECT_EQ(r.screen.cursorRow, 21);
    }
}

TEST(OperatingScreen, BannerIsBlueWithTheAuthorLineAndTheToneOff) {
    auto r = HarnessRun(HarnessScript(), [] { ShowBanner(); });
    EXPECT_EQ(r.screen.Text(58, 3, 6), "KEYLOG");
    EXPECT_EQ(r.screen.Attr(58, 3), 0x13);
    for (int row = 1; row <= 25; row++) EXPECT_EQ(r.screen.Attr(1, row) >> 4, 1) << row;
    EXPECT_EQ(r.screen.Attr(80, 25) >> 4, 1);
    ASSERT_FALSE(r.speaker.empty());
    EXPECT_EQ(r.speaker.back().value, 0);
}

/* --------------------------------------------------------------- last QSOs */

// Keeps count QSOs in the table: QSO i is QQ<i>ABC at 12:<i>, every even one on 3.5 MHz.
static void KeepQsos(int count) {
    for (int i = 1; i <= count; i++) {
        char call[13], sent[6], minute[3];
        snprintf(call, sizeof call, "QQ%dABC", i);
        snprintf(sent, sizeof sent, "10%02d", i);
        snprintf(minute, sizeof minute, "%02d", i);
        QsoFields q = {"DEC.23", "2026", i % 2 ? 1 : 2, i % 2 ? "  " : " 0", 1, "12", minute, call, sent,
                       "2005 ", i == 3 ? "-" : "2"};
        char entry[55];
        MakeLogEntry(q, entry);
        QsoTableAdd(entry, 1);
    }
}

TEST(OperatingScreen, LastQsosEndOnRow20) {
    // Three QSOs stand on rows 18-20 with their fields under the caption and the entry line's fields.
    auto r = HarnessRun(HarnessScript(), [] {
        KeylogOperatingScreen(1);
        KeepQsos(3);
        ShowLastQsos();
    });
    ExpectArea(r.screen, 2, 55, 14, {
        "║   N Band UT      Station      Sent  Rcvd  Points:",
        "║",
        "║",
        "║",
        "║     1.8 12:01    QQ1ABC       1001  2005  2",
        "║   0 3.5 12:02    QQ2ABC       1002  2005  2",
        "║     1.8 12:03    QQ3ABC       1003  2005  -",
    });
    EXPECT_EQ(r.screen.Attr(21, 20), 0x17);

    // With ten, QSOs 5 to 10 are shown, the newest at the bottom.
    r = HarnessRun(HarnessScript(), [] {
        KeylogOperatingScreen(1);
        KeepQsos(10);
        ShowLastQsos();
    });
    ExpectArea(r.screen, 5, 51, 15, {
        "   1.8 12:05    QQ5ABC       1005  2005  2",
        " 0 3.5 12:06    QQ6ABC       1006  2005  2",
        "   1.8 12:07    QQ7ABC       1007  2005  2",
        " 0 3.5 12:08    QQ8ABC       1008  2005  2",
        "   1.8 12:09    QQ9ABC       1009  2005  2",
        " 0 3.5 12:10    QQ10ABC      1010  2005  2",
    });
}

TEST(OperatingScreen, TourTableKeepsTheNewestTourOnRow11) {
    // Tours scroll up: the newest stands on row 11, at most seven are seen, row 12 is the cleared light grey strip.
    const struct {
        int current;
        std::vector<std::string> rows;  // rows 5-11, columns 42-54
    } cases[] = {
        {1, {"", "", "", "", "", "", " 1    2    3"}},
        {3, {"", "", "", "", " 1    2    3", " 2    4    6", " 3    6    9"}},
        {12, {" 6   12   18", " 7   14   21", " 8   16   24", " 9   18   27", "10   20   30", "11   22   33",
              "12   24   36"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.current);
        auto r = HarnessRun(HarnessScript(), [&] {
            KeylogOperatingScreen(2);
            for (int t = 1; t <= 12; t++) Score.tour[t] = {(uint32_t)t * 2, (uint32_t)t * 3};
            Tour.current = c.current;
            ShowTourTable();
        });
        ExpectArea(r.screen, 42, 13, 5, c.rows);
        EXPECT_EQ(r.screen.Text(41, 12, 16), std::string(16, ' '));
        EXPECT_EQ(r.screen.Attr(41, 12), 0x71);
        EXPECT_EQ(r.screen.Attr(56, 12), 0x71);
    }
}

TEST(OperatingScreen, CountersKeepTheirCellsAndStayApartPastTheirWidths) {
    // The whole draw shows small counts; then the counts grow past each column's width and the score
    // table is refreshed: every counter stands where the whole draw put it, and a number wider than its
    // column keeps a space from its neighbour.
    const struct {
        uint32_t qsos, points, tourQsos, tourPoints;
        const char* sum;   // row 12, columns 24-39
        const char* band;  // row 5, columns 29-39
        const char* tour;  // row 11, columns 42-56
    } cases[] = {
        {999, 99999, 99, 999, " Sum: 999 99999 ", " 999 99999 ", "12   99  999   "},
        {1200, 3456, 5350, 10700, " Sum:1200  3456 ", "1200  3456 ", "12 5350 10700  "},
        {9999, 999999, 99999, 99999, " Sum:9999 999999", "9999 999999", "12 99999 99999 "},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.sum);
        auto r = HarnessRun(HarnessScript(), [&] {
            KeylogOperatingScreen(2);
            Score.grand = {7, 12};
            Tour.current = 12;
            Score.tour[12] = {3, 4};
            DrawOperatingScreen();
            Score.grand = {c.qsos, c.points};
            Score.band[1] = {c.qsos, c.points};
            Score.tour[12] = {c.tourQsos, c.tourPoints};
            ShowScoreTable();
        });
        EXPECT_EQ(r.screen.Text(24, 12, 16), c.sum);
        EXPECT_EQ(r.screen.Text(29, 5, 11), c.band);
        EXPECT_EQ(r.screen.Text(42, 11, 15), c.tour);
        // The whole draw of the same counts gives the same cells.
        auto whole = HarnessRun(HarnessScript(), [&] {
            KeylogOperatingScreen(2);
            Score.grand = {c.qsos, c.points};
            Tour.current = 12;
            Score.tour[12] = {c.tourQsos, c.tourPoints};
            DrawOperatingScreen();
        });
        EXPECT_EQ(whole.screen.Text(24, 12, 16), c.sum);
        EXPECT_EQ(whole.screen.Text(42, 11, 15), c.tour);
        EXPECT_EQ(whole.screen.Text(40, 12, 1), r.screen.Text(40, 12, 1));  // the frame is untouched
    }
}

/* -------------------------------------------------------------- rate meter */

TEST(RateMeter, BarsGrowByFullBlocksOf20AndHalfBlocksOf10) {
    // The rate is 6 x the QSOs of the last ten minutes, so the meter shows multiples of 6: 36 and 12 get a
    // half block, 24 (like 20) a full one, 6 (like 9) nothing; past eight rows the bar is full height.
    const struct {
        int qsos;
        const char* rate;
        std::vector<std::string> bar;  // rows 4-11 of the bar of minutes 20-29 (columns 10-11)
    } cases[] = {
        {6, "  36", {"", "", "", "", "", "", "▄▄", "██"}},
        {4, "  24", {"", "", "", "", "", "", "", "██"}},
        {2, "  12", {"", "", "", "", "", "", "", "▄▄"}},
        {1, "   6", {"", "", "", "", "", "", "", ""}},
        {17, " 102", {"", "", "", "██", "██", "██", "██", "██"}},
        {29, " 174", {"██", "██", "██", "██", "██", "██", "██", "██"}},  // its half block passes the top
        {30, " 180", {"██", "██", "██", "██", "██", "██", "██", "██"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.qsos);
        auto r = HarnessRun(HarnessScript(), [&] {
            KeylogOperatingScreen(1);
            // The QSOs spread over slots 2-10; slot 1 is the new minute, emptied after the sum.
            for (int q = 0; q < c.qsos; q++) Rate.counters[2 + q % 9]++;
            Rate.counters[1] = 0;
            Rate.slot = 1;
            Rate.block = 3;
            ShowRate();
        });
        EXPECT_EQ(r.screen.Text(16, 2, 4), c.rate);
        ExpectArea(r.screen, 10, 2, 4, c.bar);
        for (int row = 4; row <= 11; row++) {
            if (r.screen.Text(10, row, 1) != " ") {
                EXPECT_EQ(r.screen.Attr(10, row), 0x16) << row;
            }
        }
        EXPECT_EQ(Readable(r.screen.Text(2, 12, 20)), " 0←─────min─────→60");
    }
}

TEST(RateMeter, NewBlockAtTenPastTurnsTheOldBarLightGrey) {
    // 12:09:55 to 12:10:05 with 5 QSOs in the last ten minutes: the bar of minutes 0-9 keeps its height in
    // light grey, the bar of minutes 10-19 starts in brown.
    HarnessOptions o;
    o.start = {2026, 12, 23, 12, 9, 55};
    auto r = HarnessRun(HarnessScript().Idle(20000), [] {
        KeylogOperatingScreen(1);
        Tour.lastHour = 12;
        Tour.lastMinute = 9;
        Rate.counters[5] = 5;
        RefreshClock();
        fprintf(stderr, "%d %d|", Rate.slot, Rate.block);
        ClockWait(10000);
        RefreshClock();
        fprintf(stderr, "%d %d %d", Rate.slot, Rate.block, Rate.previousBlock);
    }, o);
    EXPECT_EQ(r.err, "10 1|1 2 2");
    EXPECT_EQ(r.screen.Text(16, 2, 4), "  30");
    ExpectArea(r.screen, 4, 5, 10, {"▄▄ ▄▄", "██ ██"});
    EXPECT_EQ(r.screen.Attr(4, 11), 0x17);
    EXPECT_EQ(r.screen.Attr(4, 10), 0x17);
    EXPECT_EQ(r.screen.Attr(7, 11), 0x16);
    EXPECT_EQ(r.screen.Attr(8, 10), 0x16);
}

/* -------------------------------------------------------------------- help */

// Help page rows as the panel shows them (columns 58-80, rows 2-18).
static const std::vector<std::string> HelpPage2 = {
    " Alt+F1/F2 Bands ↑↓",
    " Alt+F9    CW Speed ↓",
    " Alt+F10   CW Speed ↑",
    " Alt+Ins   Edit Sent_NR",
    " Alt+PgUp  Sent_NR ↑",
    " Alt+PgDwn Sent_NR ↓",
    " Alt+0 Edit manner of",
    "         sending \"0\"",
    " Ctrl+S    Sound On/Off",
    " Ctrl+T    Edit Time",
    "      (WriteLog mode)",
    " Ctrl+W    Clear QSO",
    " Ctrl+Ins  DRAV/PELK",
    "         sending styles",
    " Ctrl+Enter Logging QSO",
    "           (no sending)",
    " F1-F10 Send CW texts",
};

TEST(Help, PagesTurnWithinTheirBounds) {
    // Alt+H, PgDn three times (the last does nothing), PgUp three times (the last does nothing), Alt+H.
    HarnessScript s;
    s.Ext(35).Snap();
    for (int i = 0; i < 3; i++) s.Ext(81).Snap();
    for (int i = 0; i < 3; i++) s.Ext(73).Snap();
    s.Ext(35).Snap();
    auto r = HarnessRun(s, [] {
        KeylogOperatingScreen(2);
        KeylogRunPasses();
    });
    ASSERT_EQ(r.snaps.size(), 8u);
    const HarnessScreen& first = r.snaps[0];
    EXPECT_EQ(Readable(first.Text(58, 1, 23)), " PgUp ↑        PgDwn ↓");
    EXPECT_EQ(first.Attr(58, 1), 0x0E);
    EXPECT_EQ(Readable(first.Text(58, 2, 23)), " Alt+B/V   Bands ↑↓");
    EXPECT_EQ(Readable(first.Text(58, 18, 23)), " Alt+F1/F2 Bands ↑↓");
    EXPECT_EQ(first.Attr(60, 2), 0x70);

    ExpectArea(r.snaps[1], 58, 23, 2, HelpPage2);
    for (int row = 2; row <= 18; row++)
        EXPECT_EQ(r.snaps[1].Attr(60, row), row == 14 || row == 15 ? 0x74 : 0x70) << row;

    EXPECT_EQ(Readable(r.snaps[2].Text(58, 2, 23)), " F1-F10 Send CW texts");
    EXPECT_EQ(Readable(r.snaps[2].Text(58, 13, 23)), "   \\    Send \"?\"");
    EXPECT_EQ(Readable(r.snaps[2].Text(58, 16, 23)), "      or stop sending");
    EXPECT_EQ(Readable(r.snaps[2].Text(58, 17, 23)), " Alt+U Back the QSO");
    EXPECT_EQ(Readable(r.snaps[2].Text(58, 18, 23)), "       Alt+Y deleted");
    EXPECT_EQ(r.snaps[3].Dump(), r.snaps[2].Dump());  // PgDn on the last page
    ExpectArea(r.snaps[4], 58, 23, 2, HelpPage2);
    EXPECT_EQ(r.snaps[5].Dump(), r.snaps[0].Dump());
    EXPECT_EQ(r.snaps[6].Dump(), r.snaps[0].Dump());  // PgUp on the first page

    // Hidden again: the caption is back and the partial-check area is blue and empty.
    const HarnessScreen& hidden = r.snaps[7];
    EXPECT_EQ(hidden.Text(58, 1, 23), "          Alt+H = Help ");
    EXPECT_EQ(hidden.Attr(70, 1), 0x17);
    for (int row = 2; row <= 20; row++) {
        EXPECT_EQ(hidden.Text(58, row, 23), std::string(23, ' ')) << row;
        EXPECT_EQ(hidden.Attr(60, row) >> 4, 1) << row;
    }
    // The cursor goes back to the call-sign field.
    EXPECT_EQ(hidden.cursorRow, 21);
    EXPECT_EQ(first.cursorCol, 21);
}

TEST(Help, OpeningKeepsDupeDetailsOnRows19And20) {
    const struct {
        bool dupe;
        const char* row19;
    } cases[] = {{true, " Mc  UT    Sent  Rcvd"}, {false, ""}};
    for (auto& c : cases) {
        auto r = HarnessRun(HarnessScript(), [&] {
            KeylogOperatingScreen(2);
            OpenWindow(58, 19, 80, 20, 1, 7);
            ScreenWriteText(" Mc  UT    Sent  Rcvd");
            Entry.dupe = c.dupe;
            ToggleHelp();
        });
        EXPECT_EQ(Readable(r.screen.Text(58, 19, 23)), c.row19) << c.dupe;
        EXPECT_EQ(Readable(r.screen.Text(58, 2, 23)), " Alt+B/V   Bands ↑↓");
    }
}
