// Scoring: QSO points by mode, QRA points for a station's first QSO, duplicates per band and
// tour, the tours and the worked table.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "qralog/core/record.h"
#include "qralog/core/scoring.h"
#include "qralog/core/state.h"
#include "tests/qralog/support.h"

using namespace qra;

namespace {

// One QSO scored: its call, band and mode; or a new tour (call nullptr).
struct Scored {
    const char* call;
    int band, mode;
    const char* result;  // points character, "|", the QRA text
};

// Scores the QSOs in a fresh contest and gives each result, then the totals:
// band 1 and 2 (QSOs/QSO points/QRA points), grand, and tours 1-3 (QSOs/points).
std::string ScoreAll(const std::vector<Scored>& qsos) {
    auto r = HarnessRun(HarnessScript(), [&qsos] {
        QraTour.current = 1;
        ResetQraCounters();
        for (auto& q : qsos) {
            if (!q.call) {
                StartTour(false);
                continue;
            }
            char call[13], qra[3];
            PadText(q.call, 12, call);
            QraEntry.dupe = false;
            CountQso(q.band);
            char points = ScoreQso(call, q.band, q.mode, qra);
            fprintf(stderr, "%c|%s%s ", points, qra, QraEntry.dupe ? "|dupe" : "");
        }
        auto t = [](const QraTotals& x) { fprintf(stderr, "%u/%u/%u ", x.qsos, x.qsoPoints, x.qraPoints); };
        t(QraBandTotals[1]);
        t(QraBandTotals[2]);
        t(QraGrandTotals);
        for (int i = 1; i <= 3; i++) fprintf(stderr, "T%d %u/%u ", i, QraTourTotals[i].qsos, QraTourTotals[i].points);
    });
    return r.err;
}

}  // namespace

TEST(Scoring, PointsQraPointsAndDuplicates) {
    std::string got = ScoreAll({
        {"QQ3MAB", 1, ModeCw, ""},      // first QSO, "3M" in the call: 20 QRA + 6
        {"QQ3MAB", 1, ModeCw, ""},      // same band, same tour: duplicate, nothing
        {"QQ3MAB", 1, ModeSb, ""},      // SB after CW on the same band and tour: still a duplicate
        {"QQ3MAB", 2, ModeSb, ""},      // the other band: QSO points only
        {"QQ1ABCDE3M", 1, ModeCw, ""},  // "3M" beyond the 8th character: 10 QRA
        {"QQ1ABCDEFG", 1, ModeSb, ""},  // agrees in its first 8 characters: the same station, a duplicate
        {"QQ1ABCDEFG", 2, ModeSb, ""},  // the same station on 3.5: QSO points only
        {"QQ23MX", 2, ModeSb, ""},      // "3M" anywhere in the first 8
        {nullptr, 0, 0, ""},            // a new tour: every station may be worked again
        {"QQ3MAB", 1, ModeSb, ""},      // no QRA points again
        {"QQ3MAB", 1, ModeCw, ""},      // but a duplicate again within the tour
    });
    EXPECT_EQ(got,
              "6|20 -| |dupe -| |dupe 3|  6|10 -| |dupe 3|  3|20 3|  -| |dupe "
              // band 1: 7 QSOs, 6+6+3 QSO points, 20+10 QRA; band 2: 3 QSOs, 9, 20
              "7/15/30 3/9/20 10/24/50 "
              // tour 1: 26 + 0 + 0 + 3 + 16 + 0 + 3 + 23 = 71; tour 2: 3
              "T1 8/71 T2 2/3 T3 0/0 ");
}

TEST(Scoring, ToursStepOnlyAfterPointsAndStopAtEight) {
    auto r = HarnessRun(HarnessScript(), [] {
        ResetQraCounters();
        char call[13], qra[3], number[8];
        StartTour(false);  // tour 1 has no points: kept
        fprintf(stderr, "%d ", QraTour.current);
        for (int i = 0; i < 12; i++) {
            snprintf(number, sizeof number, "QQ%dABC", i);
            PadText(number, 12, call);
            CountQso(1);
            ScoreQso(call, 1, ModeCw, qra);
            StartTour(false);
            fprintf(stderr, "%d ", QraTour.current);
        }
        // Tour 8 collects everything after it.
        fprintf(stderr, "| %u/%u", QraTourTotals[8].qsos, QraTourTotals[8].points);
        ResetQraCounters();
        fprintf(stderr, " | %d %d", QraTour.current, QraWorkedTable.count);
    });
    EXPECT_EQ(r.err, "1 2 3 4 5 6 7 8 8 8 8 8 8 | 5/80 | 1 0");
}

TEST(Scoring, NewTourClearsTheFlagsAndAnnounces) {
    auto r = HarnessRun(HarnessScript(), [] {
        QralogOperatingScreen(1);
        char call[13], qra[3];
        PadText("QQ2XYZ", 12, call);
        ScoreQso(call, 1, ModeCw, qra);
        ScoreQso(call, 2, ModeCw, qra);
        fprintf(stderr, "[%s] ", QraWorkedTable.entries[1].text);
        QraTour.markerShown = false;
        StartTour(true);
        fprintf(stderr, "[%s] %d %d", QraWorkedTable.entries[1].text, QraTour.markerShown, QraTour.current);
    });
    EXPECT_EQ(r.err, "[QQ2XYZ    11  ] [QQ2XYZ        ] 1 2");
    EXPECT_EQ(r.screen.Text(49, 21, 7), " TOUR  ");
    EXPECT_EQ(r.screen.Attr(49, 21), 0x4F);  // white on red
    EXPECT_EQ(r.screen.Attr(55, 21), 0x4F);
}

TEST(Scoring, WorkedTableGrowsPastTwoThousandAndStaysSorted) {
    auto r = HarnessRun(HarnessScript(), [] {
        ResetQraCounters();
        char call[13], qra[3];
        const int stations = 2600;
        for (int i = 0; i < stations; i++) {
            snprintf(call, sizeof call, "QQ%dK%04d    ", i % 7, (i * 7919) % 10000);
            CountQso(1);
            ScoreQso(call, 1, ModeSb, qra);
        }
        int sorted = 1;
        for (int i = 2; i <= QraWorkedTable.count; i++)
            if (memcmp(QraWorkedTable.entries[i - 1].text, QraWorkedTable.entries[i].text, 8) >= 0) sorted = 0;
        // Every station is found again: a second QSO with each on 1.8 is a duplicate.
        int dupes = 0;
        for (int i = 0; i < stations; i++) {
            snprintf(call, sizeof call, "QQ%dK%04d    ", i % 7, (i * 7919) % 10000);
            dupes += ScoreQso(call, 1, ModeSb, qra) == '-';
        }
        fprintf(stderr, "%d %d %d %u", QraWorkedTable.count, sorted, dupes, QraGrandTotals.qraPoints);
    });
    EXPECT_EQ(r.err, "2600 1 2600 26000");
}
