// The partial check while a call is typed, the duplicate display, Alt+D and the help panel.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "qralog/core/state.h"
#include "tests/qralog/support.h"

using namespace qra;

namespace {

// The 8 characters of the n-th partial-check cell (n from 0).
std::string Cell(const HarnessScreen& s, int n) { return s.Text(n < 19 ? 59 : 71, n % 19 + 2, 8); }

// Runs keys on the operating screen (CW, 1.8, 12:05) after the setup has logged its QSOs.
HarnessResult RunAfter(const std::function<void()>& setup, const HarnessScript& keys) {
    HarnessOptions o;
    o.start = {2026, 12, 23, 12, 5, 0};
    return HarnessRun(keys, [&setup] {
        QralogOperatingScreen(1);
        setup();
        QraLoop.request = RequestLog;
        QralogRunPasses();
    }, o);
}

}  // namespace

TEST(PartialCheck, AtMostThirtyEightStationsHoldingTheTypedText) {
    // 45 stations with QQ0 in their first 8 characters (one of them not at the start), and
    // others that hold it only beyond their 8th character or not at all.
    auto setup = [] {
        char call[16];
        for (int i = 0; i < 44; i++) {
            snprintf(call, sizeof call, "QQ0A%02d", i);
            QralogLogDirect(call, "1");
        }
        QralogLogDirect("XQQ0B", "1");
        QralogLogDirect("QQ1ABCDEQQ0", "1");
        QralogLogDirect("QQ1XYZ", "1");
    };
    auto r = RunAfter(setup, HarnessScript().Keys("QQ0"));
    // In table order (sorted by call): QQ0A00 ... QQ0A37 fill both columns; the rest are not shown.
    for (int n = 0; n < 38; n++) {
        char want[16];
        snprintf(want, sizeof want, "QQ0A%02d  ", n);
        EXPECT_EQ(Cell(r.screen, n), want) << n;
        EXPECT_EQ(r.screen.Attr(n < 19 ? 59 : 71, n % 19 + 2), 0x1C) << n;  // light red: worked on 1.8 this tour
    }
    std::string area;
    for (int row = 2; row <= 20; row++) area += r.screen.Text(58, row, 23);
    EXPECT_EQ(area.find("QQ0A38"), std::string::npos);
    EXPECT_EQ(area.find("XQQ0B"), std::string::npos);  // sorts after the QQ0A stations: the 46th
    EXPECT_EQ(area.find("QQ1"), std::string::npos);
    EXPECT_EQ(r.screen.Text(46, 21, 9), "         ");  // no duplicate
}

TEST(PartialCheck, ColoursByBandAndTheDuplicateWithItsEarlierQso) {
    auto setup = [] {
        QralogLogDirect("QQ2XYZ", "5");     // 1.8, sent 001
        QralogLogDirect("QQ2XYA", "12/4");  // 1.8, sent 002
        QraStation.band = 2;
        QralogLogDirect("QQ2XYB", "7");     // 3.5, sent 003
        QraStation.band = 1;
    };
    HarnessScript keys;
    keys.Keys("QQ2XY").Snap().Keys("Z").Snap().Key(8).Snap().Keys("ZZ");
    auto r = RunAfter(setup, keys);
    ASSERT_EQ(r.snaps.size(), 3u);
    const HarnessScreen& typed = r.snaps[0];
    EXPECT_EQ(Cell(typed, 0), "QQ2XYA  ");
    EXPECT_EQ(Cell(typed, 1), "QQ2XYB  ");
    EXPECT_EQ(Cell(typed, 2), "QQ2XYZ  ");
    EXPECT_EQ(typed.Attr(59, 2), 0x1C);  // worked on 1.8 in this tour: light red
    EXPECT_EQ(typed.Attr(59, 3), 0x17);  // worked on 3.5 only: light grey
    EXPECT_EQ(typed.Text(46, 21, 9), "         ");

    // QQ2XYZ is a duplicate on 1.8: the caption and the earlier QSO over rows 3-4, " DUPE " on row 21.
    const HarnessScreen& dupe = r.snaps[1];
    QralogExpectArea(dupe, 58, 23, 2, {
        " QQ2XYZ",
        "Mc  UT     Sent  Rcvd",
        "1.8 12:05  001  005",
        "",
    });
    EXPECT_EQ(dupe.Attr(58, 3), 0x17);
    EXPECT_EQ(dupe.Attr(58, 4), 0x1F);  // the QSO in white
    EXPECT_EQ(dupe.Text(48, 21, 6), " DUPE ");
    EXPECT_EQ(dupe.Attr(48, 21), 0x4E);  // yellow on red
    EXPECT_EQ(dupe.Attr(54, 21), 0x71);
    // Backspace recomputes: no duplicate, the marker cleared.
    EXPECT_EQ(r.snaps[2].Text(46, 21, 9), "         ");
    // A 7-character call holds no worked station.
    EXPECT_EQ(r.screen.Text(58, 2, 23), std::string(23, ' '));
}

TEST(PartialCheck, ADuplicateFindsItsQsoWhoseBandTextWasEdited) {
    // The log editor keeps a band typed as "1,8" in memory; it counts as 1.8.
    auto setup = [] {
        QralogLogDirect("QQ2XYZ", "5");
        QraLogTable.entries[1]->text[10] = ',';
    };
    auto r = RunAfter(setup, HarnessScript().Keys("QQ2XYZ"));
    EXPECT_EQ(QralogReadable(r.screen.Text(58, 4, 23)), "1,8 12:05  001  005");
    EXPECT_EQ(r.screen.Text(48, 21, 6), " DUPE ");
}

TEST(PartialCheck, TheDuplicateMarkFollowsTheScoring) {
    // The scoring takes a station by the first 8 characters of its call: " DUPE " stands whenever the QSO
    // typed would score as a duplicate, for a call of any length, and for a station past the 38 listed;
    // never for a station worked only on the other band, or one whose first 8 characters differ.
    auto setup = [] {
        char call[16];
        for (int i = 0; i < 40; i++) {
            snprintf(call, sizeof call, "QQ0A%02d", i);
            QralogLogDirect(call, "1");
        }
        QralogLogDirect("QQ2ABCDEFG", "5");  // 1.8: its station is QQ2ABCDE
        QraStation.band = 2;
        QralogLogDirect("QQ3ABCDEFG", "5");  // 3.5 only
        QraStation.band = 1;
    };
    const struct {
        const char* typed;
        bool dupe;
    } cases[] = {
        {"QQ2ABCDEFG", true},   {"QQ2ABCDEXY", true},   {"QQ2ABCDEFGHI", true}, {"QQ2ABCDE", true},
        {"QQ0A39", true},       {"QQ3ABCDEFG", false},  {"QQ2ABCDXFG", false},  {"QQ2ABCD", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto r = RunAfter(setup, HarnessScript().Keys(c.typed));
        EXPECT_EQ(r.screen.Text(48, 21, 6), c.dupe ? " DUPE " : "      ");
        if (c.dupe) {
            EXPECT_EQ(r.screen.Attr(48, 21), 0x4E);
            EXPECT_EQ(QralogReadable(r.screen.Text(58, 4, 23)).substr(0, 9), "1.8 12:05");  // its earlier QSO
        }
    }
}

TEST(PartialCheck, WhileTourIsShownADuplicateIsOnlyColoured) {
    auto setup = [] {
        QralogLogDirect("QQ2XYZ", "5");
        QraTour.markerShown = true;  // " TOUR" stands on the entry row
    };
    auto r = RunAfter(setup, HarnessScript().Keys("QQ2XYZ"));
    EXPECT_EQ(Cell(r.screen, 0), "QQ2XYZ  ");
    EXPECT_EQ(r.screen.Attr(59, 2), 0x1C);
    EXPECT_EQ(r.screen.Text(58, 3, 23), std::string(23, ' '));
    EXPECT_EQ(r.screen.Text(46, 21, 9), "         ");
}

TEST(PartialCheck, EscAndShortCallsClearTheArea) {
    auto setup = [] { QralogLogDirect("QQ2XYZ", "5"); };
    HarnessScript keys;
    keys.Keys("QQ2XYZ").Key(27).Snap().Keys("QQ").Snap().Key(8).Snap();
    auto r = RunAfter(setup, keys);
    ASSERT_EQ(r.snaps.size(), 3u);
    EXPECT_EQ(r.snaps[0].Text(58, 2, 23), std::string(23, ' '));
    EXPECT_EQ(r.snaps[0].Text(58, 4, 23), std::string(23, ' '));
    EXPECT_EQ(r.snaps[0].Text(46, 21, 10), std::string(10, ' '));
    EXPECT_EQ(Cell(r.snaps[1], 0), "QQ2XYZ  ");
    EXPECT_EQ(r.snaps[2].Text(58, 2, 23), std::string(23, ' '));  // one character left: no list
    EXPECT_EQ(r.snaps[2].Attr(58, 2) >> 4, 1);  // blue
}

TEST(PartialCheck, AltDListsEveryQsoOfTheStationOnAnyBand) {
    auto setup = [] {
        for (int i = 0; i < 24; i++) {
            QraStation.band = i % 2 ? 2 : 1;
            QralogLogDirect(i % 4 == 3 ? "QQ9OTHER" : "QQ2XYZ", "5");  // sent number i + 1
        }
        QraStation.band = 1;
    };
    HarnessScript keys;
    keys.Keys("QQ2XYZ").Ext(32);
    auto r = RunAfter(setup, keys);
    // 18 QSOs with QQ2XYZ under the caption in 18 rows: the caption and the first QSO scroll off,
    // the newest stands above an empty row.
    QralogExpectArea(r.screen, 58, 23, 3, {
        "3.5 12:05  002  005",
        "1.8 12:05  003  005",
        "1.8 12:05  005  005",
    });
    QralogExpectArea(r.screen, 58, 23, 17, {
        "1.8 12:05  021  005",
        "3.5 12:05  022  005",
        "1.8 12:05  023  005",
        "",
    });
    EXPECT_EQ(r.screen.Attr(58, 3), 0x1F);  // white on blue
    EXPECT_EQ(r.screen.Text(58, 2, 23), " QQ2XYZ" + std::string(16, ' '));  // row 2 is not part of the list
    // The cursor is back after the call.
    EXPECT_EQ(r.screen.cursorCol, 27);
    EXPECT_EQ(r.screen.cursorRow, 21);
}

TEST(HelpPanel, ShownAndHiddenWithAltH) {
    HarnessScript keys;
    keys.Ext(35).Snap().Ext(35);
    auto r = RunAfter([] {}, keys);
    ASSERT_EQ(r.snaps.size(), 1u);
    QralogExpectArea(r.snaps[0], 57, 24, 2, {
        "  Alt+F1/F2 NEW BAND",
        "  Alt+B/V   NEW BAND",
        " Ctrl+F1/F2 NEW MODE",
        "  Alt+D     Check Call",
        "  Alt+E     Edit LOG",
        "  Alt+H     HELP On/Off",
        "  Alt+W     Clear QSO",
        "  Alt+Q/X   QUIT",
        "  Pg Up/Dwn Set SENT NR",
        " ENTER, F12 QSO in Log",
    });
    for (int row = 2; row <= 11; row++) EXPECT_EQ(r.snaps[0].Attr(80, row), 0x6F) << row;  // white on brown
    EXPECT_EQ(r.snaps[0].Text(57, 12, 24), std::string(24, ' '));  // no line break after the tenth line
    for (int row = 2; row <= 11; row++) {
        EXPECT_EQ(r.screen.Text(57, row, 24), std::string(24, ' ')) << row;
        EXPECT_EQ(r.screen.Attr(57, row), 0x11) << row;
    }
    EXPECT_EQ(r.screen.cursorCol, 21);
}
