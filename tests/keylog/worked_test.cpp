// The worked table and the duplicate and partial check on the operating screen.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "keylog/core/state.h"
#include "keylog/core/worked.h"
#include "tests/keylog/support.h"

TEST(WorkedTable, GrowsPastItsFirst2000AndStaysSorted) {
    auto r = HarnessRun(HarnessScript(), [] {
        char call[13], key[9];
        for (int i = 0; i < 2500; i++) {
            snprintf(call, sizeof call, "QQ%dK%04d", i % 7, (i * 7919) % 10000);
            WorkedKey(call, key);
            int pos;
            if (!FindWorked(key, &pos)) InsertWorked(key, pos);
        }
        int sorted = 1;
        for (int i = 2; i <= Worked.count; i++)
            if (memcmp(Worked.entries[i - 1].text, Worked.entries[i].text, 8) >= 0) sorted = 0;
        int found = 0;
        for (int i = 0; i < 2500; i++) {
            snprintf(call, sizeof call, "QQ%dK%04d", i % 7, (i * 7919) % 10000);
            WorkedKey(call, key);
            int pos;
            found += FindWorked(key, &pos);
        }
        fprintf(stderr, "%d %d %d", Worked.count, sorted, found);
    });
    EXPECT_EQ(r.err, "2500 1 2500");
}

namespace {

// Logs QQ3DEF on 3.5 and QQ3DEG on 1.8, then types calls on 1.8.
HarnessScript TwoLoggedQsos() {
    HarnessScript s;
    s.Idle(100).Ext(48).Keys("QQ3DEF").Key(9).Keys("25").Key(13).Idle(100);
    s.Ext(47).Keys("QQ3DEG").Key(9).Keys("1").Key(13).Idle(100);
    return s;
}

// The first 8 characters of a partial-check cell.
std::string Cell(const HarnessScreen& s, int k) { return s.Text((k / 19) * 12 + 59, (k % 19) + 2, 8); }

// Runs the script on the operating screen in SB.
HarnessResult RunOperating(const HarnessScript& s) {
    HarnessOptions o;
    o.start = {2026, 12, 23, 12, 1, 0};
    return HarnessRun(s, [] {
        KeylogOperatingScreen(2, 1);
        KeylogRunPasses();
    }, o);
}

}  // namespace

TEST(PartialCheck, ListsWorkedCallsAndFlagsTheDuplicate) {
    HarnessScript s = TwoLoggedQsos();
    s.Keys("Q").Snap();         // 0: one character lists nothing
    s.Keys("Q3").Snap();        // 1: "QQ3" lists both, QQ3DEG (this band) light red, QQ3DEF grey
    s.Keys("DEF").Snap();       // 2: QQ3DEF was worked on 3.5 only: no duplicate here
    s.Ext(48).Idle(50).Snap();  // 3: on 3.5 it is a duplicate with the earlier QSO's details
    s.Ext(35).Idle(50).Snap();  // 4: help shown: no list, the duplicate still flagged
    auto r = RunOperating(s);
    ASSERT_EQ(r.snaps.size(), 5u) << r.err;
    EXPECT_EQ(Cell(r.snaps[0], 0), "        ");
    EXPECT_EQ(Cell(r.snaps[1], 0), "QQ3DEF  ");
    EXPECT_EQ(Cell(r.snaps[1], 1), "QQ3DEG  ");
    EXPECT_EQ(r.snaps[1].Attr(59, 2), 0x17);  // light grey on blue: not on this band
    EXPECT_EQ(r.snaps[1].Attr(59, 3), 0x1C);  // light red: worked on this band
    EXPECT_EQ(Cell(r.snaps[2], 0), "QQ3DEF  ");
    EXPECT_EQ(Cell(r.snaps[2], 1), "        ");
    EXPECT_NE(r.snaps[2].Text(46, 21, 6), " DUPE ");
    EXPECT_EQ(r.snaps[3].Text(46, 21, 6), " DUPE ");
    EXPECT_EQ(r.snaps[3].Attr(46, 21), 0x4E);  // yellow on red
    EXPECT_EQ(r.snaps[3].Text(58, 19, 21), " Mc  UT    Sent  Rcvd");
    EXPECT_EQ(r.snaps[3].Text(58, 20, 21), " 3.5 12:01 1001  2005");
    EXPECT_EQ(r.snaps[4].Text(46, 21, 6), " DUPE ");
    EXPECT_EQ(r.snaps[4].Text(58, 20, 21), " 3.5 12:01 1001  2005");
    EXPECT_EQ(r.snaps[4].Text(59, 1, 4), "PgUp");
}

TEST(PartialCheck, ShowsAtMost38MatchesInSortedOrder) {
    auto r = HarnessRun(HarnessScript().Keys("QQ").Snap(), [] {
        KeylogOperatingScreen(2, 1);
        char call[13], key[9];
        for (int i = 39; i >= 0; i--) {  // inserted backwards, listed sorted
            snprintf(call, sizeof call, "QQ1A%02d", i);
            WorkedKey(call, key);
            int pos;
            if (!FindWorked(key, &pos)) InsertWorked(key, pos);
        }
        KeylogRunPasses();
    });
    ASSERT_EQ(r.snaps.size(), 1u);
    EXPECT_EQ(Cell(r.snaps[0], 0), "QQ1A00  ");
    EXPECT_EQ(Cell(r.snaps[0], 18), "QQ1A18  ");
    EXPECT_EQ(Cell(r.snaps[0], 19), "QQ1A19  ");
    EXPECT_EQ(Cell(r.snaps[0], 37), "QQ1A37  ");
    EXPECT_EQ(r.snaps[0].Text(71, 20, 8), "QQ1A37  ");
}

TEST(PartialCheck, AltDListsTheQsosOfTheCallOnAllBands) {
    HarnessScript s = TwoLoggedQsos();
    s.Ext(48).Keys("QQ3DEF").Key(9).Keys("7").Key(13).Idle(100);  // QQ3DEF again on 3.5: a dupe
    s.Ext(32).Snap();                                                // Alt+D with an empty call: nothing
    s.Keys("QQ3DEF").Ext(32).Snap();
    auto r = RunOperating(s);
    ASSERT_EQ(r.snaps.size(), 2u) << r.err;
    EXPECT_EQ(r.snaps[0].Text(58, 3, 21), "                     ");
    EXPECT_EQ(r.snaps[1].Text(58, 3, 21), "Mc  UT     Sent  Rcvd");
    EXPECT_EQ(r.snaps[1].Text(58, 4, 21), "3.5 12:01  1001  2005");
    EXPECT_EQ(r.snaps[1].Text(58, 5, 21), "3.5 12:01  1003  1007");
    EXPECT_EQ(r.snaps[1].Text(58, 6, 21), "                     ");
}

TEST(DeleteLast, AltYTakesTheLastQsoOffDiskTotalsAndNumber) {
    HarnessScript s = TwoLoggedQsos();
    s.Ext(21).Idle(100);
    auto r = RunOperating(s);
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    std::string log = r.File("QQ1ABC.all");
    EXPECT_NE(log.find("QQ3DEF"), std::string::npos);
    EXPECT_EQ(log.find("QQ3DEG"), std::string::npos);
    EXPECT_EQ(r.screen.Text(29, 5, 11), "   0     0 ");  // 1.8: the deleted QSO's point is gone
    EXPECT_EQ(r.screen.Text(29, 6, 11), "   1     2 ");
    EXPECT_EQ(r.screen.Text(24, 12, 15), " Sum:   1     2");
    EXPECT_EQ(r.screen.Text(34, 21, 4), "1002");  // the number of the deleted QSO is offered again
    // The rewrite numbers band changes afresh: the first QSO on 3.5 is band change 0.
    EXPECT_EQ(r.screen.Text(5, 20, 29), " 0 3.5 12:01    QQ3DEF       ");
}

TEST(DeleteLast, TheDeletedQsoLeavesTheRateMeter) {
    // Two QSOs in 12:01, the second deleted: the meter shows one at the next minute (6 an hour).
    for (bool deleted : {false, true}) {
        HarnessScript s = TwoLoggedQsos();
        if (deleted) s.Ext(21);
        s.Idle(60000);
        auto r = RunOperating(s);
        ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
        EXPECT_EQ(r.screen.Text(2, 2, 18), deleted ? "10 min rate:     6" : "10 min rate:    12") << deleted;
    }
}

TEST(DeleteLast, RefusedWhileAQsoIsOnDiskOnlyAndTheHelpPanelComesBack) {
    // With room for one QSO in memory the second stays on disk only: a rewrite from memory would drop
    // it, so Alt+Y tells the operator, changes nothing, and puts the help panel back over its notice.
    for (bool help : {false, true}) {
        HarnessScript s = TwoLoggedQsos();
        if (help) s.Ext(35);  // Alt+H
        s.Ext(21).Snap().Key(' ').Idle(100);
        HarnessOptions o;
        o.start = {2026, 12, 23, 12, 1, 0};
        auto r = HarnessRun(s, [] {
            KeylogOperatingScreen(2, 1);
            QsoTable.limit = 1;
            KeylogRunPasses();
        }, o);
        ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
        ASSERT_EQ(r.snaps.size(), 1u);
        EXPECT_EQ(r.snaps[0].Text(58, 3, 21), " memory: not deleted ") << help;
        std::string log = r.File("QQ1ABC.all");
        EXPECT_NE(log.find("QQ3DEF"), std::string::npos) << help;
        EXPECT_NE(log.find("QQ3DEG"), std::string::npos) << help;
        EXPECT_EQ(r.screen.Text(24, 12, 15), " Sum:   2     3") << help;
        EXPECT_EQ(r.screen.Text(34, 21, 4), "1003") << help;
        if (help) {
            EXPECT_EQ(r.screen.Text(58, 2, 8), " Alt+B/V");  // the panel's first page again
            EXPECT_EQ(r.screen.Attr(60, 2), 0x70);
        } else {
            EXPECT_EQ(r.screen.Text(58, 3, 21), std::string(21, ' '));
        }
    }
}

TEST(PartialCheck, DupeDetailsFindAnEditedBandTextByItsBand) {
    // A QSO whose band text was edited to "80" is a 3.5 MHz QSO: its details show for a dupe on 3.5.
    auto r = HarnessRun(HarnessScript().Keys("QQ3DEF").Snap(), [] {
        KeylogOperatingScreen(2, 1);
        Station.band = 2;
        QsoTableAdd("DEC.23   80  12:07 QQ3DEF       1001  2005  2", 2);
        char key[9];
        WorkedKey("QQ3DEF", key);
        int pos;
        FindWorked(key, &pos);
        InsertWorked(key, pos);
        Worked.entries[pos].text[8 + 1] = '1';
        KeylogRunPasses();
    });
    ASSERT_EQ(r.snaps.size(), 1u);
    EXPECT_EQ(r.snaps[0].Text(46, 21, 6), " DUPE ");
    EXPECT_EQ(r.snaps[0].Text(58, 20, 21), " 80  12:07 1001  2005");
}
