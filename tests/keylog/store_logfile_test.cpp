// Reading log lines back and rewriting the log: fields by spaces, dates, bands, tours, modes,
// the rewrite from the QSO table and its refusal while QSOs are kept on disk only.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "keylog/core/state.h"
#include "keylog/core/tables.h"
#include "keylog/store/logfile.h"
#include "platform/screen.h"
#include "tests/harness/harness.h"

namespace {

// A log line in the layout the program writes.
std::string Line(const char* date, const char* band, const char* bandChange, const char* mode, const char* time,
                 const char* call, const char* sent, const char* rcvd, const char* points) {
    char buf[128];
    // The widths fix the columns that the tests cut out with substr: counted from 0, the date
    // starts at 0, the band at 13, the band-change number at 18, the mode at 22, the time at 26,
    // the call at 33, the sent number at 46, the received number at 53 and the points at 62. A
    // change to this format moves those offsets too.
    snprintf(buf, sizeof buf, "%-11s  %-3s  %2s  %-2s  %-5s  %-12s %-5s  %-5s    %s", date, band, bandChange, mode,
             time, call, sent, rcvd, points);
    return buf;
}

// A scoring CW line on 1.8 MHz at a time, with its own call.
std::string At(const char* time, const char* call, const char* rcvd = "1005") {
    // The points column says "1" whatever is received. That does no harm, because the replay works
    // out the points itself and does not take them from this column.
    return Line("DEC.23.2026", "1.8", "", "CW", time, call, "1001", rcvd, "1");
}

// Reads a whole file of the current directory.
std::string ReadAll(const char* name) {
    std::string out;
    FILE* f = fopen(name, "rb");
    // A file that cannot be opened reads as an empty string, so a caller sees it as a file without
    // lines.
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
}

// Each test runs in a fresh directory with a new log started for QQ1ABC in CW operating.
// The shared records are put back afterwards, since later harness runs fork from this process.
class StoreLog : public ::testing::Test {
  protected:
    std::string home;
    StationState station;
    TourState tour;
    QsoTexts texts;
    BandChangeState bandChange;
    EntryState entry;
    // Only limit and missing are saved in this copy. The entries are not kept, because TearDown
    // empties the table.
    QsoTableState table;

    void SetUp() override {
        char cwd[1024];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        home = cwd;
        // The copies must be taken before ScreenInit and Fresh run, since Fresh overwrites the
        // station, tour, band-change and table settings that TearDown has to put back.
        station = Station;
        tour = Tour;
        texts = Texts;
        bandChange = BandChange;
        entry = Entry;
        table.limit = QsoTable.limit;
        table.missing = QsoTable.missing;
        ScreenInit();
        Fresh();
    }

    void TearDown() override {
        FileAbandon(&LogStore.out);
        QsoTableClear();
        ResetCounters();
        Station = station;
        Tour = tour;
        Texts = texts;
        BandChange = bandChange;
        Entry = entry;
        QsoTable.limit = table.limit;
        QsoTable.missing = table.missing;
        // Fresh moved the process into a temporary directory. The working directory belongs to the
        // whole process, so without this step later tests would start from there.
        ASSERT_EQ(chdir(home.c_str()), 0);
    }

    // Starts over: a new directory, empty counters and table, the tour clock as at a first start.
    void Fresh() {
        // Tests call Fresh repeatedly in their loops, so the log output of the round before is
        // given up here before the directory changes and a new log begins.
        FileAbandon(&LogStore.out);
        ASSERT_EQ(chdir(HarnessTempDir().c_str()), 0);
        QsoTableClear();
        QsoTable.limit = QsoTableSlots;
        QsoTable.missing = 0;
        // With this start the first band of a replay gets a blank number, and counting begins at 1
        // with the next change of band.
        BandChange = {-1, 1};
        // The clock stands at 13:00, so a first QSO at 13:01 stays in the same quarter. One at
        // 12:05 does ask for a new tour, but tour 1 has no points yet and is therefore used again.
        Tour.lastHour = 13;
        Tour.lastMinute = 0;
        snprintf(Tour.hourText, sizeof Tour.hourText, "13");
        Station.modeCode = 1;
        Station.band = 1;
        snprintf(Station.ownCall, sizeof Station.ownCall, "QQ1ABC");
        snprintf(Texts.yearText, sizeof Texts.yearText, "2026");
        // The base name comes from the own call and gives the log its file name, so it has to be
        // set after ownCall and before the header is written.
        MakeLogBaseName(Station.ownCall);
        LogStore.date[0] = 0;
        LogStore.replayed = 0;
        ResetCounters();
        WriteLogHeader();
    }

    // The QSO lines the replay wrote to the new log (the header left out).
    std::vector<std::string> Written() {
        // The commit has to come before the file is read by its name. Tests call this after their
        // last ParseLogLine, and call Fresh before they parse again.
        EXPECT_TRUE(FileCommit(&LogStore.out));
        std::vector<std::string> all = HarnessLines(ReadAll(LogFileName()));
        // The header is nine lines long, blank ones included. The range needs at least that many
        // lines in the file, which the WriteLogHeader call in Fresh provides.
        return std::vector<std::string>(all.begin() + 9, all.end());
    }

    // The LogEntry text of QSO i.
    std::string EntryText(int i) { return QsoTable.entries[i]->text; }
};

// The variants squeeze or stretch the gaps, and one adds the optional number between band and
// mode. All must give the same entry as the line in the usual layout.
TEST_F(StoreLog, FieldsAreFoundBySpacesNotByColumns) {
    const std::string canonical = Line("DEC.23.2026", "3.5", "", "SB", "12:05", "QQ2XYZ", "1001", "2005", "2");
    const char* const variants[] = {
        "DEC.23.2026 3.5 SB 12:05 QQ2XYZ 1001 2005 2",
        "   DEC.23.2026     3.5        SB    12:05     QQ2XYZ        1001     2005      2",
        "DEC.23.2026  3.5   7  SB  12:05  QQ2XYZ       1001   2005     2",  // with a band-change number
    };
    ParseLogLine(canonical.c_str());
    ASSERT_EQ(QsoTable.count, 1);
    const std::string expected = EntryText(1);
    // Columns of an entry, from 0: date without its year at 0, band-change number at 6, band at 9,
    // time at 13, call at 19, sent at 32, received at 38, points at 44. Other tests cut the text
    // at these places.
    EXPECT_EQ(expected, "DEC.23   3.5 12:05 QQ2XYZ       1001  2005  2");
    for (const char* v : variants) {
        Fresh();
        ParseLogLine(v);
        ASSERT_EQ(QsoTable.count, 1) << v;
        EXPECT_EQ(EntryText(1), expected) << v;
        EXPECT_EQ(Score.grand.points, 2u) << v;
        // The sent text is padded to five characters, hence the space at the end.
        EXPECT_STREQ(Texts.sentText, "1001 ") << v;
        EXPECT_EQ(QsoTable.entries[1]->mode, 2) << v;
    }
}

TEST_F(StoreLog, AnUndatedLineKeepsTheDateAboveAndSkipsItsFirstField) {
    ParseLogLine(At("12:05", "QQ2AAA").c_str());
    // This date begins with a digit and the next one with a T, and neither is taken as a date.
    // Their first field is still used up, so the band is found in the second field as usual.
    ParseLogLine(Line("25.01.2026", "7", "", "CW", "12:06", "QQ2BBB", "1002", "1005", "1").c_str());
    ParseLogLine(Line("TUE.01.2026", "14", "", "CW", "12:07", "QQ2CCC", "1003", "1005", "1").c_str());
    ParseLogLine(Line("JAN.02.2027", "21", "", "CW", "12:08", "QQ2DDD", "1004", "1005", "1").c_str());
    ASSERT_EQ(QsoTable.count, 4);
    EXPECT_EQ(EntryText(2).substr(0, 6), "DEC.23");
    EXPECT_EQ(EntryText(2).substr(9, 3), "7  ");
    EXPECT_EQ(EntryText(3).substr(0, 6), "DEC.23");  // T is past S: no date
    EXPECT_EQ(EntryText(3).substr(9, 3), "14 ");
    EXPECT_EQ(EntryText(4).substr(0, 6), "JAN.02");
    std::vector<std::string> lines = Written();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].substr(0, 11), "DEC.23.2026");
    EXPECT_EQ(lines[3].substr(0, 11), "JAN.02.2027");  // the year as it stood, not the current one
}

TEST_F(StoreLog, AnUndatedFirstLineIsWrittenSoThatItReadsBackTheSame) {
    // With no dated line above there is no date to keep: the line gets a "." in its place, which the next
    // reading skips as the date field again instead of taking the band for it.
    ParseLogLine("25.01.2026 7 CW 12:06 QQ2BBB 1002 1005 1");
    std::vector<std::string> lines = Written();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], Line(".", "7", "", "CW", "12:06", "QQ2BBB", "1002", "1005", "1"));
    Fresh();
    ParseLogLine(lines[0].c_str());
    ASSERT_EQ(QsoTable.count, 1);
    EXPECT_EQ(Station.band, 3);
    // Writing settles after one pass: the line read back and written again is the same, so
    // repeated restarts do not alter it.
    EXPECT_EQ(Written()[0], lines[0]);
}

// ParseLogLine does not refuse a band it has no alias for: the QSO with "50" is still logged, and
// it ends on band 1, which is also the band Fresh sets.
TEST_F(StoreLog, BandFieldsByTheirAliases) {
    const struct {
        const char* field;
        int band;
    } cases[] = {{"1.8", 1}, {"160", 1}, {"3.5", 2}, {"80", 2}, {"7", 3},  {"40", 3}, {"14", 4},
                 {"20", 4},  {"21", 5},  {"15", 5},  {"28", 6}, {"10", 6}, {"50", 1}};
    for (auto& c : cases) {
        Fresh();
        ParseLogLine(Line("DEC.23.2026", c.field, "", "CW", "12:05", "QQ2XYZ", "1001", "1005", "1").c_str());
        ASSERT_EQ(QsoTable.count, 1) << c.field;
        EXPECT_EQ(Station.band, c.band) << c.field;
        EXPECT_EQ(EntryText(1).substr(9, 3), BandText[c.band]) << c.field;
        EXPECT_EQ(Score.band[c.band].qsos, 1u) << c.field;
    }
}

// Only minutes are compared here; a change of hour is the caller's matter. A new minute past 59 is
// in no quarter and starts nothing, as with 60 after 0 or 75 after 30. A remembered minute past 59
// counts with the last quarter: 59 after 60 is the same quarter, while 10 after 61 is another.
TEST_F(StoreLog, QuartersOfTheHour) {
    const struct {
        int minute, lastMinute;
        bool other;
    } cases[] = {{0, 14, false}, {0, 15, true},  {14, 59, true},  {15, 14, true},  {15, 29, false},
                 {29, 30, true}, {30, 29, true}, {44, 30, false}, {44, 45, true},  {45, 44, true},
                 {59, 45, false}, {59, 60, false}, {60, 0, false}, {75, 30, false}, {10, 61, true}};
    for (auto& c : cases) EXPECT_EQ(OtherQuarter(c.minute, c.lastMinute), c.other) << c.minute << " " << c.lastMinute;
}

// Either a new quarter or a new hour starts a tour. 13:59 to 14:00 changes both, while 14:46 to
// 15:46 stays in the last quarter and moves from tour 7 to 8 by the hour alone.
TEST_F(StoreLog, TimesStartToursByQuarterAndHour) {
    // Each QSO scores, so every new tour advances the tour number.
    const struct {
        const char* time;
        int tour;
    } steps[] = {{"13:14", 1}, {"13:15", 2}, {"13:29", 2}, {"13:59", 3}, {"14:00", 4},
                 {"14:44", 5}, {"14:45", 6}, {"14:4x", 6}, {"14:46", 7}, {"15:46", 8}};
    int n = 0;
    for (auto& s : steps) {
        char call[13];
        // The number makes every call different. A duplicate would score nothing, and a tour left
        // without points would not advance at the next quarter.
        snprintf(call, sizeof call, "QQ%dAAA", ++n);
        ParseLogLine(At(s.time, call).c_str());
        EXPECT_EQ(Tour.current, s.tour) << s.time;
    }
    EXPECT_EQ(Tour.lastHour, 15);
    EXPECT_EQ(Tour.lastMinute, 46);
    EXPECT_STREQ(Tour.hourText, "15");
    EXPECT_EQ(Score.tour[2].qsos, 2u);
    // A minute that is no number starts no tour but is remembered as minute 0, so 14:46 is another quarter.
    EXPECT_EQ(Score.tour[6].qsos, 2u);
}

TEST_F(StoreLog, ATourWithoutPointsIsReusedAndTheTourNumberStopsAtTwelve) {
    ParseLogLine(At("13:00", "QQ1AAA", "0005").c_str());  // category 0 scores nothing
    ParseLogLine(At("13:15", "QQ1BBB").c_str());
    EXPECT_EQ(Tour.current, 1);
    // Using the tour again keeps what it has counted: the QSO without points from 13:00 and the
    // scoring one from 13:15 are both in tour 1.
    EXPECT_EQ(Score.tour[1].qsos, 2u);
    // One scoring QSO in each of 20 quarters from 13:15 on: tours 1 to 12, the rest all in 12.
    for (int q = 1; q < 20; q++) {
        char time[6], call[13];
        // q counts quarters from 13:15, so q + 1 counts them from 13:00. For q = 1 this gives
        // 13:30, for q = 11 it gives 16:00, the twelfth quarter, and for q = 19 it gives 18:00.
        snprintf(time, sizeof time, "%02d:%02d", 13 + (q + 1) / 4, (q + 1) % 4 * 15);
        snprintf(call, sizeof call, "QQ%dCCC", q);
        ParseLogLine(At(time, call).c_str());
        EXPECT_LE(Tour.current, TourMax) << time;
    }
    EXPECT_EQ(Tour.current, TourMax);
    EXPECT_EQ(Score.tour[TourMax].qsos, 9u);  // quarters 12 to 20
    // The two QSOs before the loop and the 19 in it.
    EXPECT_EQ(Score.grand.qsos, 21u);
}

TEST_F(StoreLog, StartNewTourClearsTheFlagsAndAdvancesOnlyAScoringTour) {
    const struct {
        int current;
        uint32_t points;
        int next;
    } cases[] = {{1, 0, 1}, {1, 3, 2}, {5, 1, 6}, {11, 1, 12}, {12, 7, 12}, {12, 0, 12}};
    for (auto& c : cases) {
        // The two QSOs, on band 1 and on band 6, fill the worked table first, so that there are
        // flags to clear. The tour number and its points are set after them, because parsing a
        // line may change both.
        ParseLogLine(At("13:01", "QQ2XYZ").c_str());
        ParseLogLine(Line("DEC.23.2026", "28", "", "CW", "13:02", "QQ3XYZ", "1002", "1005", "1").c_str());
        Tour.current = c.current;
        Score.tour[c.current].points = c.points;
        StartNewTour(false);
        EXPECT_EQ(Tour.current, c.next) << c.current << " " << c.points;
        // The six characters from index 8 are the band flags of a worked station. The station
        // stays in the table; only its flags go blank, so it can score again in the new tour.
        for (int i = 1; i <= Worked.count; i++) EXPECT_STREQ(Worked.entries[i].text + 8, "      ");
        Fresh();
    }
}

// The body runs in a process of its own, so it needs neither the fixture nor any restoring. What
// it finds comes back through standard error and the captured screen.
TEST(StoreTour, AnAnnouncedTourShowsTheMarkerAndTheTourTable) {
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        ResetCounters();
        Score.tour[1] = {4, 7};
        // The new tour takes its hour from this text, which is why "14" appears as Tour.hourText
        // in the result.
        snprintf(Texts.hourText, sizeof Texts.hourText, "14");
        snprintf(Entry.call, sizeof Entry.call, "QQ1");
        Entry.active = FieldCall;
        // Place 4 is just behind the three characters of the call. Drawing the marker and the
        // table moves the cursor, and it has to return to this place, column 24 of the screen.
        Entry.cursor = 4;
        StartNewTour(true);
        fprintf(stderr, "%d %s %d", Tour.current, Tour.hourText, Entry.newTourShown);
    });
    ASSERT_EQ(r.end, EndReturned);
    EXPECT_EQ(r.err, "2 14 1");
    EXPECT_EQ(r.screen.Text(46, 21, 10), " NEW TOUR ");
    EXPECT_EQ(r.screen.Attr(46, 21), 0x4F);
    EXPECT_EQ(r.screen.Text(42, 10, 12), " 1    4    7");
    EXPECT_EQ(r.screen.Text(42, 11, 12), " 2    0    0");
    EXPECT_EQ(r.screen.Attr(42, 11), 0x17);
    EXPECT_EQ(r.screen.Attr(41, 12), 0x71);
    EXPECT_EQ(r.screen.cursorCol, 24);  // back in the call-sign field
    EXPECT_EQ(r.screen.cursorRow, 21);
}

// A QSO line has at least 56 characters and its first ":" no earlier than column 11, counted from
// 1. The total line passes both tests, with its ":" at column 12, and is turned away by the word
// SCORE in front of it.
TEST_F(StoreLog, OnlyQsoLinesAreReadBack) {
    const std::string qso = At("12:05", "QQ2XYZ");
    const struct {
        std::string line;
        bool qso;
    } cases[] = {
        {qso, true},
        {qso.substr(0, 55), false},
        {qso.substr(0, 56), true},
        {"Contest: REPUBLIC OF BASHKORTOSTAN OPEN CHAMPIONSHIP and a long tail", false},
        {"DATE         BAND  N  MODE UT    STN          SENT   RCVD   POINTS  ", false},
        {"TOTAL SCORE: 12:00 ............................................ 1234", false},
        {At("12:05", "QQ5SCORE"), true},  // a call holding SCORE: its line's first ":" is in the time
        {"1.8 CW 12:05 QQ2XYZ 1001 1005 1 ......................................", false},  // ":" at column 10
        {" 1.8 CW 12:05 QQ2XYZ 1001 1005 1 .....................................", true},
    };
    for (auto& c : cases) EXPECT_EQ(IsQsoLine(c.line.c_str()), c.qso) << c.line;
}

// The fields take effect as they are read. Band and time come before the call, so the band is
// already 2, and 13:20 has already left the first quarter, when the line runs out and no QSO is
// logged.
TEST_F(StoreLog, ALineThatEndsBeforeItsCallLogsNothingButMovesBandAndTour) {
    ParseLogLine(At("13:05", "QQ2XYZ").c_str());
    ParseLogLine("DEC.23.2026  3.5   0  CW  13:20  QQ9");
    EXPECT_EQ(QsoTable.count, 1);
    EXPECT_EQ(Score.grand.qsos, 1u);
    EXPECT_EQ(Station.band, 2);
    EXPECT_EQ(Tour.current, 2);
    EXPECT_EQ(Tour.lastMinute, 20);
}

TEST_F(StoreLog, DuplicatesAndNoCategoryScoreNothingButCount) {
    ParseLogLine(At("13:01", "QQ2XYZ").c_str());
    ParseLogLine(At("13:02", "QQ2XYZ").c_str());                                  // same band, same tour
    // The same station on another band is no duplicate, so it scores the 4 that its received
    // number begins with. With the 1 of the first line that makes the 5 points in total.
    ParseLogLine(Line("DEC.23.2026", "3.5", " 0", "CW", "13:03", "QQ2XYZ", "1003", "4005", "4").c_str());
    ParseLogLine(At("13:04", "QQ3XYZ", "?").c_str());
    ParseLogLine(At("13:05", "QQ3XYZ").c_str());  // worked with no points: still a duplicate
    EXPECT_EQ(Score.grand.qsos, 5u);
    EXPECT_EQ(Score.grand.points, 5u);
    std::vector<std::string> lines = Written();
    ASSERT_EQ(lines.size(), 5u);
    const char* points[] = {"1", "-", "4", "-", "-"};
    // The lines read in carried "1" or "4" here, but the written ones hold the replay's own
    // result, with "-" for a QSO that scored nothing.
    for (int i = 0; i < 5; i++) EXPECT_EQ(lines[i].substr(62), points[i]) << lines[i];
}

// The " 9" in each line read is ignored and the numbers are counted anew. The first QSO leaves
// band 1 for 3.5 and stays blank, the second stays on its band, 7 gets 1, the return to 1.8 gets
// 2, and the last changes nothing.
TEST_F(StoreLog, BandChangeNumbersOfTheReplayStartBlank) {
    const char* bands[] = {"3.5", "3.5", "7", "1.8", "1.8"};
    const char* numbers[] = {"  ", "  ", " 1", " 2", "  "};
    for (int i = 0; i < 5; i++) {
        char call[13];
        snprintf(call, sizeof call, "QQ%dXYZ", i);
        ParseLogLine(Line("DEC.23.2026", bands[i], " 9", "CW", "13:01", call, "1001", "1005", "1").c_str());
    }
    std::vector<std::string> lines = Written();
    ASSERT_EQ(lines.size(), 5u);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(lines[i].substr(18, 2), numbers[i]) << i;
        EXPECT_EQ(EntryText(i + 1).substr(6, 2), numbers[i]) << i;
    }
}

TEST_F(StoreLog, EachQsoKeepsItsModeAndItsYearThroughTheRewrite) {
    ParseLogLine(At("13:01", "QQ2AAA").c_str());
    ParseLogLine(Line("DEC.23.2026", "3.5", " 0", "SB", "13:02", "QQ2BBB", "1002", "2005", "2").c_str());
    ParseLogLine(At("13:03", "QQ2CCC").c_str());
    EXPECT_EQ(QsoTable.entries[1]->mode, 1);
    EXPECT_EQ(QsoTable.entries[2]->mode, 2);
    // The log is committed first because RewriteLog puts a new file under the same name.
    ASSERT_TRUE(FileCommit(&LogStore.out));
    Station.modeCode = 2;  // the run goes on in SB, in a new year
    snprintf(Texts.yearText, sizeof Texts.yearText, "2027");
    int hour = -1, minute = -1;
    ASSERT_TRUE(RewriteLog(&hour, &minute));
    // The rewrite hands back the time of the last QSO, here 13:03.
    EXPECT_EQ(hour, 13);
    EXPECT_EQ(minute, 3);
    std::vector<std::string> all = HarnessLines(ReadAll(LogFileName()));
    ASSERT_EQ(all.size(), 12u);
    // The rewrite shows the first QSO's number as 0, where the replay leaves it blank. Mode and
    // year come from the stored QSO, not from the station's present mode or the current year.
    EXPECT_EQ(all[9], Line("DEC.23.2026", "1.8", " 0", "CW", "13:01", "QQ2AAA", "1001", "1005", "1"));
    EXPECT_EQ(all[10], Line("DEC.23.2026", "3.5", " 1", "SB", "13:02", "QQ2BBB", "1002", "2005", "2"));
    EXPECT_EQ(all[11], Line("DEC.23.2026", "1.8", " 2", "CW", "13:03", "QQ2CCC", "1001", "1005", "1"));
    EXPECT_STREQ(Station.lastCall, "QQ2CCC");
    EXPECT_STREQ(Station.lastSent, "1001");
}

// The points run 1, none for the duplicate, 3 on a new band, 2 for the same band in a new tour
// from 13:16, none for "?", and 4 after the hour changes: 10 in all. The rewrite must come to the
// same sums from the table alone.
TEST_F(StoreLog, RewriteRebuildsTheSameTotalsAndPoints) {
    const char* lines[] = {"DEC.23.2026 1.8 CW 13:01 QQ2AAA 1001 1005 1", "DEC.23.2026 1.8 CW 13:02 QQ2AAA 1002 1005 -",
                           "DEC.23.2026 3.5 CW 13:03 QQ2AAA 1003 3005 3", "DEC.23.2026 3.5 CW 13:16 QQ2AAA 1004 2005 2",
                           "DEC.23.2026 7 CW 13:17 QQ2BBB 1005 ? -",      "DEC.23.2026 7 CW 14:01 QQ2BBB 1006 4005 4"};
    for (const char* l : lines) ParseLogLine(l);
    ASSERT_TRUE(FileCommit(&LogStore.out));
    ScoreState before = Score;
    int tour = Tour.current, worked = Worked.count;
    int hour, minute;
    ASSERT_TRUE(RewriteLog(&hour, &minute));
    // Comparing the whole structure covers the grand total, the bands and the tours at once.
    EXPECT_EQ(memcmp(&Score, &before, sizeof Score), 0);
    EXPECT_EQ(Tour.current, tour);
    EXPECT_EQ(Worked.count, worked);
    EXPECT_EQ(Score.grand.points, 10u);
    const char* points[] = {"1", "-", "3", "2", "-", "4"};
    for (int i = 0; i < 6; i++) EXPECT_EQ(EntryText(i + 1).substr(44), points[i]) << i;
}

TEST_F(StoreLog, SumsPast16BitsNeitherWrapInTheReplayNorInTheRewrite) {
    // 700 QSOs of 99 points: 69300, past the 65535 of a 16-bit sum (which wraps at the 662nd QSO).
    uint8_t saved = PointsTable[9];
    // The received number "9001" picks entry 9 of the table, and 99 points for each QSO pass the
    // 16-bit limit with few enough lines.
    PointsTable[9] = 99;
    for (int i = 0; i < 700; i++) {
        char call[13];
        // One digit and two letters from A to J make 700 different calls, from QQ0AAA to QQ6AJJ,
        // so no QSO is a duplicate and each one scores.
        snprintf(call, sizeof call, "QQ%dA%c%c", i / 100, 'A' + i / 10 % 10, 'A' + i % 10);
        ParseLogLine(At("13:01", call, "9001").c_str());
    }
    ASSERT_TRUE(FileCommit(&LogStore.out));
    EXPECT_EQ(Score.grand.points, 69300u);
    EXPECT_EQ(Score.band[1].points, 69300u);
    EXPECT_EQ(Score.tour[Tour.current].points, 69300u);
    int hour, minute;
    ASSERT_TRUE(RewriteLog(&hour, &minute));
    EXPECT_EQ(Score.grand.points, 69300u);
    EXPECT_EQ(Score.band[1].points, 69300u);
    EXPECT_EQ(Score.tour[Tour.current].points, 69300u);
    // The points table is shared by the whole process and is not among the records that TearDown
    // restores.
    PointsTable[9] = saved;
}

// The rewrite builds the log from the table alone. With two of four QSOs missing there, it would
// drop those two from the file, so it has to refuse before it changes the file, the score or the
// table.
TEST_F(StoreLog, RewriteRefusesWhileQsosAreOnDiskOnly) {
    QsoTable.limit = 2;
    for (int i = 0; i < 4; i++) {
        char call[13], time[6];
        snprintf(call, sizeof call, "QQ%dXYZ", i);
        snprintf(time, sizeof time, "13:0%d", i);
        ParseLogLine(At(time, call).c_str());
    }
    ASSERT_TRUE(FileCommit(&LogStore.out));
    EXPECT_EQ(QsoTable.count, 2);
    EXPECT_EQ(QsoTable.missing, 2);
    // The limit affects only what is kept in memory; the score still counts all four QSOs.
    EXPECT_EQ(Score.grand.qsos, 4u);
    const std::string onDisk = ReadAll(LogFileName());
    ScoreState before = Score;
    int hour = -1, minute = -1;
    EXPECT_FALSE(RewriteLog(&hour, &minute));
    EXPECT_EQ(ReadAll(LogFileName()), onDisk);
    EXPECT_EQ(memcmp(&Score, &before, sizeof Score), 0);
    EXPECT_EQ(QsoTable.count, 2);
    EXPECT_EQ(HarnessLines(onDisk).size(), 13u);  // all four QSOs stay on disk
}

// Spaces at the ends are cut off, small letters become capitals, and every other character that is
// not allowed becomes one "-". With dots and slashes replaced, the name cannot lead out of the
// directory. The length stops at 12 characters, so a call of 14 loses its last two.
TEST_F(StoreLog, BaseNamesKeepLettersDigitsAndDashesOnly) {
    const struct {
        const char* call;
        const char* base;
    } cases[] = {{"QQ1ABC", "QQ1ABC"},   {"QQ1ABC/P", "QQ1ABC-P"}, {"../QQ1", "---QQ1"},
                 {"qq1abc", "QQ1ABC"}, {" QQ1ABC ", "QQ1ABC"},   {"QQ1 AB", "QQ1-AB"},     {"QQ\x1b\xff", "QQ--"},
                 {"QQ1ABCDEFGHIJK", "QQ1ABCDEFGHI"}};
    for (auto& c : cases) {
        MakeLogBaseName(c.call);
        EXPECT_STREQ(Tour.baseName, c.base) << c.call;
        EXPECT_EQ(std::string(LogFileName()), std::string(c.base) + ".all");
        EXPECT_EQ(std::string(BackupLogName()), std::string(c.base) + ".bak");
    }
}

TEST_F(StoreLog, StrangeBytesInALineNeverCrash) {
    std::string line = At("13:01", "QQ2\x01\x7f\xe0Z");
    // The call fills columns 33 to 39, so the tab stands directly behind it, where a space would
    // be.
    line[40] = '\t';
    ParseLogLine(line.c_str());
    ParseLogLine("\xff\xfe\xfd 1.8 CW 13:02 \x1b[2J 1001 1005 1 ...........................................");
    ParseLogLine("");
    ParseLogLine(std::string(78, 'A').c_str());
    ParseLogLine(std::string(78, ':').c_str());
    // The first two lines must be logged. The test leaves open what the empty line and those
    // without spaces give, and asks only that table and total agree.
    EXPECT_GE(QsoTable.count, 2);
    EXPECT_EQ(QsoTable.count, (int)Score.grand.qsos);
}

}  // namespace
