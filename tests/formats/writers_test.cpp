// The two writers as pure functions: the header categories, the columns, a real frequency, a call
// longer than the templates' column, and bytes that are no ASCII.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "formats/adif.h"
#include "formats/cabrillo.h"
#include "formats/record.h"
#include "tests/formats/readers.h"

namespace {

// Collects a writer's lines.
void Collect(void* to, const char* line) { ((std::vector<std::string>*)to)->push_back(line); }

// A QSO on a band in a mode with a call and the exchanges.
ExportQso Qso(int bandKhz, int mode, const char* call, const char* sent, const char* rcvd) {
    // Clearing comes before the assignments, since it would wipe them if it came later. The tests
    // that need a frequency set frequencyHz on the QSO afterwards.
    ExportQso q;
    ExportQsoClear(&q);
    q.year = 2026;
    q.month = 12;
    q.day = 23;
    q.hour = 9;
    q.minute = 5;
    q.bandKhz = bandKhz;
    q.mode = mode;
    snprintf(q.call, sizeof q.call, "%s", call);
    snprintf(q.sentExchange, sizeof q.sentExchange, "%s", sent);
    snprintf(q.rcvdExchange, sizeof q.rcvdExchange, "%s", rcvd);
    return q;
}

// A log of the QSOs.
ExportLog Log(const std::vector<ExportQso>& qsos, int emptyMode = ExportCw) {
    // The braces fill ExportLog by position, so a change in the order of its fields must be
    // followed here. The log is given only the address and count of the QSOs, so the vector passed
    // in must outlive it.
    return {"Test Cup", "QQ1ABC", "keylog", "1.0", 12, emptyMode, {2026, 12, 23, 12, 0, 0}, qsos.data(),
            (int)qsos.size()};
}

std::vector<std::string> Cabrillo(const ExportLog& log) {
    std::vector<std::string> lines;
    CabrilloWrite(log, Collect, &lines);
    return lines;
}

std::vector<std::string> Adif(const ExportLog& log) {
    std::vector<std::string> lines;
    AdifWrite(log, Collect, &lines);
    return lines;
}

// The value of a Cabrillo tag.
std::string Tag(const std::vector<std::string>& lines, const std::string& tag) {
    // The colon and blank are part of the match, so a tag that merely begins with the one asked
    // for is passed over. For "CATEGORY-MODE" 15 characters are compared and "CATEGORY-MODE: CW"
    // gives "CW".
    for (auto& l : lines)
        if (l.compare(0, tag.size() + 2, tag + ": ") == 0) return l.substr(tag.size() + 2);
    // Unlike an empty string, this tells a missing tag from one with no value.
    return "?none";
}

// A run of other characters between words becomes a single dash and one at either end is dropped:
// in the third case the quote, blanks and dashes before "memorial" shrink to one dash.
TEST(FormatWriters, TheContestNameBecomesOneWordOfCapitalsDigitsAndDashes) {
    const struct {
        const char *name, *id;
    } cases[] = {
        {"REPUBLIC OF BASHKORTOSTAN OPEN CHAMPIONSHIP", "REPUBLIC-OF-BASHKORTOSTAN-OPEN-CHAMPIONSHIP"},
        {"ya/roslavl  cup 2026", "YA-ROSLAVL-CUP-2026"},
        {" \"KARMO\" -- memorial! ", "KARMO-MEMORIAL"},
        {"\x8E\x92\x8A CUP", "CUP"},
        {"", ""},
    };
    for (auto& c : cases) {
        char id[64];
        ExportContestId(c.name, id, (int)sizeof id - 1);
        EXPECT_STREQ(id, c.id) << c.name;
    }
}

TEST(FormatWriters, TheCategoriesFollowTheBandsAndModesOfTheLog) {
    const struct {
        std::vector<ExportQso> qsos;
        // Counts only for a log without QSOs: the second case passes ExportCw here, yet its one
        // phone QSO makes the mode SSB.
        int emptyMode;
        const char *band, *mode;
    } cases[] = {
        {{Qso(7000, ExportCw, "QQ2A", "1", "2"), Qso(7000, ExportCw, "QQ3A", "1", "2")}, ExportCw, "40M", "CW"},
        {{Qso(1800, ExportPhone, "QQ2A", "1", "2")}, ExportCw, "160M", "SSB"},
        {{Qso(28000, ExportCw, "QQ2A", "1", "2"), Qso(28000, ExportPhone, "QQ3A", "1", "2")}, ExportCw, "10M", "MIXED"},
        {{Qso(3500, ExportCw, "QQ2A", "1", "2"), Qso(14000, ExportCw, "QQ3A", "1", "2")}, ExportCw, "ALL", "CW"},
        {{}, ExportPhone, "ALL", "SSB"},
        {{}, ExportCw, "ALL", "CW"},
    };
    for (auto& c : cases) {
        std::vector<std::string> lines = Cabrillo(Log(c.qsos, c.emptyMode));
        EXPECT_EQ(Tag(lines, "CATEGORY-BAND"), c.band) << c.qsos.size();
        EXPECT_EQ(Tag(lines, "CATEGORY-MODE"), c.mode) << c.qsos.size();
        EXPECT_EQ(lines.front(), "START-OF-LOG: 3.0");
        EXPECT_EQ(lines.back(), "END-OF-LOG:");
    }
}

TEST(FormatWriters, ARealFrequencyIsWrittenInPlaceOfTheBandEdge) {
    // Without a frequency of its own within its band a QSO has the band's edge in Cabrillo and no FREQ
    // in ADIF ("" below).
    const struct {
        int bandKhz;
        uint64_t hz;
        // Cabrillo cuts to whole kHz without rounding, so 14025500 Hz is 14025. ADIF has MHz with
        // at least three decimals and no further trailing zeros: 14.0255, but 1.830.
        const char *cabrillo, *adif;
    } cases[] = {
        {3500, 0, "QSO:  3500 ", ""},
        {3500, 3512345, "QSO:  3512 ", "3.512345"},
        {14000, 14025500, "QSO: 14025 ", "14.0255"},
        {28000, 0, "QSO: 28000 ", ""},
        {1800, 1830000, "QSO:  1830 ", "1.830"},
        {1800, 1800000, "QSO:  1800 ", "1.800"},        // the edges of every IARU region belong to the band
        {1800, 2000000, "QSO:  2000 ", "2.000"},
        {3500, 3850000, "QSO:  3850 ", "3.850"},
        {3500, 4000000, "QSO:  4000 ", "4.000"},
        {7000, 7250000, "QSO:  7250 ", "7.250"},
        {21000, 21450000, "QSO: 21450 ", "21.450"},
        {28000, 29700000, "QSO: 29700 ", "29.700"},
        {1800, 1799999, "QSO:  1800 ", ""},             // a value beside its band is no frequency of it
        {3500, 4000001, "QSO:  3500 ", ""},
        {7000, 14025000, "QSO:  7000 ", ""},
        {28000, 29700001, "QSO: 28000 ", ""},
        {21000, 18446744073709551615ull, "QSO: 21000 ", ""},  // would overflow the column
        {14000, 1000000000000ull, "QSO: 14000 ", ""},
        {0, 14025000, "QSO:     0 ", ""},              // no band: no frequency either
    };
    for (auto& c : cases) {
        std::vector<ExportQso> qsos = {Qso(c.bandKhz, ExportCw, "QQ2A", "1001", "2005")};
        qsos[0].frequencyHz = c.hz;
        std::vector<std::string> cbr = Cabrillo(Log(qsos));
        // The first 11 characters are "QSO:", a blank, the frequency right-aligned in five places
        // and a blank.
        EXPECT_EQ(cbr[8].substr(0, 11), c.cabrillo) << c.hz;
        AdifFields header;
        std::vector<AdifFields> records;
        std::string error;
        // ASSERT leaves the whole test at once, so records[0] below is never read from an empty
        // vector.
        ASSERT_TRUE(ReadAdif(JoinedLines(Adif(Log(qsos))), &header, &records, &error)) << error;
        ASSERT_EQ(records.size(), 1u);
        // The presence of FREQ is tested with count, because operator[] on a map would add the
        // missing field as an empty one.
        EXPECT_EQ(records[0].count("FREQ"), c.adif[0] ? 1u : 0u) << c.hz;
        if (c.adif[0]) {
            EXPECT_EQ(records[0]["FREQ"], c.adif) << c.hz;
        }
        // The band comes from bandKhz even when the frequency lies in another band, as with
        // 14025000 Hz on 7000.
        EXPECT_EQ(records[0]["BAND"], ExportBandMetres(c.bandKhz)) << c.hz;
    }
}

// The second call has 14 characters, one more than the usual 13-wide column, and both the own call
// and the other call are padded to 14. "1001" gets an extra blank to match "11234", while the last
// field has no padding after it.
TEST(FormatWriters, ALongCallWidensItsColumnAndExchangesArePaddedToTheWidest) {
    std::vector<ExportQso> qsos = {Qso(7000, ExportCw, "QQ2A", "1001", "?"),
                                   Qso(7000, ExportCw, "QQ9ABCDEFGH/P1", "11234", "2005")};
    std::vector<std::string> cbr = Cabrillo(Log(qsos));
    EXPECT_EQ(cbr[8], "QSO:  7000 CW 2026-12-23 0905 QQ1ABC         1001  QQ2A           ?");
    EXPECT_EQ(cbr[9], "QSO:  7000 CW 2026-12-23 0905 QQ1ABC         11234 QQ9ABCDEFGH/P1 2005");
}

TEST(FormatWriters, BytesAboveAsciiAreQuestionMarksAndTheRecordStaysWellFormed) {
    // The literal is split after \xE0 because a hex escape takes in every hex digit that follows,
    // and "1AB" would be read as part of it. Each byte becomes its own question mark, so the call
    // keeps its seven characters.
    std::vector<ExportQso> qsos = {Qso(3500, ExportPhone, "QQ\x8E\xE0""1AB", "1001", "2\xFF")};
    ExportLog log = Log(qsos);
    log.ownCall = "QQ1\x80X";
    std::vector<std::string> cbr = Cabrillo(log);
    EXPECT_EQ(cbr[8], "QSO:  3500 PH 2026-12-23 0905 QQ1?X         1001 QQ??1AB       2?");
    EXPECT_EQ(Tag(cbr, "CALLSIGN"), "QQ1?X");
    AdifFields header;
    std::vector<AdifFields> records;
    std::string error;
    ASSERT_TRUE(ReadAdif(JoinedLines(Adif(log)), &header, &records, &error)) << error;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["CALL"], "QQ??1AB");
    EXPECT_EQ(records[0]["SRX_STRING"], "2?");
    EXPECT_EQ(records[0]["STATION_CALLSIGN"], "QQ1?X");
    // Codes 32 to 126 are the printable ones, so this also rules out control characters and line
    // ends within a line.
    for (auto& line : Adif(log))
        for (unsigned char c : line) EXPECT_TRUE(c >= 32 && c < 127) << line;
}

TEST(FormatWriters, TheAdifHeaderNamesTheVersionProgramAndMoment) {
    std::vector<std::string> adi = Adif(Log({}));
    // An empty log gives the header alone: the free text, four fields and <EOH>, with no record
    // after them.
    ASSERT_EQ(adi.size(), 6u);
    EXPECT_NE(adi[0][0], '<');  // free text first, so no reader takes the file for one without a header
    EXPECT_EQ(adi[1], "<ADIF_VER:5>3.1.4");
    EXPECT_EQ(adi[2], "<PROGRAMID:6>keylog");
    EXPECT_EQ(adi[3], "<PROGRAMVERSION:3>1.0");
    // The length 15 is eight date digits, a blank and six time digits, taken from the moment set
    // in Log.
    EXPECT_EQ(adi[4], "<CREATED_TIMESTAMP:15>20261223 120000");
    EXPECT_EQ(adi[5], "<EOH>");
}

}  // namespace
