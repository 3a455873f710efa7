// The station set-up: "Vel_Brod.ini" and the title screens from the contest name to the sent number.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "keylog/core/state.h"
#include "keylog/core/tables.h"
#include "keylog/keyer/engine.h"
#include "keylog/keyer/keyer.h"
#include "keylog/store/station.h"
#include "platform/headless/headless.h"
#include "platform/port.h"
#include "tests/harness/harness.h"

namespace {

// Plain codes go to the script through Key, those from AltX on through Ext. The two must not be
// swapped, because the ranges overlap: Left is 75, and so is the letter 'K'.
enum { Enter = 13, Esc = 27, Backspace = 8, AltX = 45, Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77,
       End = 79, Down = 80, PgDn = 81, Del = 83, CtrlEnd = 117, CtrlPgDn = 118, CtrlHome = 119, CtrlPgUp = 132 };

// The station state as one line on standard error.
void PrintStation() {
    // There is no line end, since the tests compare the whole of standard error with one string. A
    // category of 0 prints as '_', because %c would put a NUL into the output. The quotes make
    // trailing blanks visible, as in last '1045 '.
    fprintf(stderr, "own '%s' band %d mode %d operating %d category %c sent '%s' last '%s' serial %d speed %d port %d",
            Station.ownCall, Station.band, Station.modeCode, Station.isOperating, Station.category ? Station.category : '_',
            Texts.sentText, Station.lastSent, Station.sentSerial, Station.speedIndex, Station.portChoice);
}

// A run with a settings file of these bytes (none when missing is true).
HarnessOptions WithSettings(const std::string& bytes, bool missing = false) {
    // With missing set, the file is not created at all. That differs from an empty file: the first
    // leaves the sent text at 1000, the second gives 1001.
    HarnessOptions o;
    if (!missing) o.files = {{"Vel_Brod.ini", bytes}};
    return o;
}

/* --------------------------------------------------------- settings file */

TEST(StoreStation, SettingsLinesAndTheirDefaults) {
    // The defaults serve as a format whose two gaps are the sent text and the last sent, so
    // plain("7001", "7001") is a full state line with nothing else changed. Rows where another
    // field changes spell out the whole line.
    const char* defaults = "own '' band 1 mode 2 operating 0 category 1 sent '%s' last '%s' serial 1 speed 13 port 1";
    auto plain = [&](const char* sent, const char* last) {
        char buf[160];
        snprintf(buf, sizeof buf, defaults, sent, last);
        return std::string(buf);
    };
    const struct {
        const char* name;
        std::string file;
        bool missing;
        std::string state;
    } cases[] = {
        {"missing: the built-in sent text stays", "", true, plain("1000", "")},
        {"empty", "", false, plain("1001", "1001")},
        {"complete", "QQ2XYZ\r\n311\r\n1045\r\n15\r\n6\r\n", false,
         "own 'QQ2XYZ' band 3 mode 1 operating 0 category 1 sent '1045' last '1045' serial 1 speed 15 port 6"},
        {"line 2 too short", "\r\n4\r\n", false, plain("1001", "1001")},
        {"line 2 out of range", "\r\n739\r\n", false,
         "own '' band 1 mode 3 operating 0 category 9 sent '1001' last '1001' serial 1 speed 13 port 1"},
        {"line 3 with other characters", "\r\n\r\n1-23\r\n", false, plain("1023", "1023")},
        {"line 3 of one, two, five digits", "\r\n\r\n7\r\n", false, plain("7001", "7001")},
        {"line 3 of two digits", "\r\n\r\n25\r\n", false, plain("2005", "2005")},
        {"line 3 of many digits", "\r\n\r\n1234567\r\n", false, plain("12345", "12345")},
        {"speed 30 out of range", "\r\n\r\n\r\n30\r\n", false, plain("1001", "1001")},
        {"speed 7", "\r\n\r\n\r\n7\r\n", false,
         "own '' band 1 mode 2 operating 0 category 1 sent '1001' last '1001' serial 1 speed 7 port 1"},
        {"speed 123 reads 12", "\r\n\r\n\r\nx123\r\n", false,
         "own '' band 1 mode 2 operating 0 category 1 sent '1001' last '1001' serial 1 speed 12 port 1"},
        {"port not a number", "\r\n\r\n\r\n\r\n3x\r\n", false,
         "own '' band 1 mode 2 operating 0 category 1 sent '1001' last '1001' serial 1 speed 13 port 0"},
        {"port 12 kept as read", "\r\n\r\n\r\n\r\n12\r\n", false,
         "own '' band 1 mode 2 operating 0 category 1 sent '1001' last '1001' serial 1 speed 13 port 12"},
        {"port 1234 kept as read", "\r\n\r\n\r\n\r\n1234\r\n", false,
         "own '' band 1 mode 2 operating 0 category 1 sent '1001' last '1001' serial 1 speed 13 port 1234"},
        {"port 9 not taken", "\r\n\r\n\r\n\r\n9\r\n", false, plain("1001", "1001")},
        {"own call longer than the prompt's 8: none, LF only, lines past five", "QQ1ABCDEFGHIJKLMN\n\n\n\n\nQQ9\n",
         false, plain("1001", "1001")},
        {"own call of the prompt's 8, LF only", "QQ1ABCDE\n311\n", false,
         "own 'QQ1ABCDE' band 3 mode 1 operating 0 category 1 sent '1001' last '1001' serial 1 speed 13 port 1"},
        {"NUL and high bytes, no final end", std::string("Q\0\xe9Q\r\n2\xff" "4", 9), false,
         "own 'Q \xe9Q' band 2 mode 2 operating 0 category 4 sent '1001' last '1001' serial 1 speed 13 port 1"},
    };
    // LoadSettings reads no keys, so the script is empty. The exact comparison also catches a
    // field that a bad line should have left at its default.
    for (auto& c : cases) {
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            LoadSettings();
            PrintStation();
        }, WithSettings(c.file, c.missing));
        ASSERT_EQ(r.end, EndReturned) << c.name;
        EXPECT_EQ(r.err, c.state) << c.name;
    }
    // A directory in place of the file is a missing file.
    std::string dir = HarnessTempDir();
    // A directory of that name exists but cannot be read as a file, so testing for existence alone
    // would not be enough to pass here.
    ASSERT_EQ(mkdir((dir + "/Vel_Brod.ini").c_str(), 0755), 0);
    HarnessOptions o;
    o.dir = dir;
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        LoadSettings();
        PrintStation();
    }, o);
    // 1000 with an empty last sent is the result for a missing file; an empty file would give 1001
    // twice.
    EXPECT_EQ(r.err, plain("1000", ""));
}

/* ------------------------------------------------------- whole set-up */

// The set-up from the settings file to the sent number, the state at the end on standard error.
void SetupBody() {
    // The state is printed after StationSetup returns, so a run that exits from inside the set-up
    // leaves standard error empty. The Alt+X test relies on this.
    StationSetup();
    PrintStation();
}

TEST(StoreStation, SetupWithoutASettingsFile) {
    HarnessScript s;
    // Each Snap stands before the key that leaves its screen, so the snapshots run in order: 0
    // contest name, 1 operation, 2 mode, 3 port, 4 own call, 5 log not found, 6 category, 7 sent
    // number. A new screen in the set-up shifts the indexes below and needs one more key.
    s.Snap().Key(Enter).Snap().Key(Enter).Snap().Key(Enter).Snap().Key(Enter).Snap().Keys("qq1abc").Key(Enter);
    s.Snap().Key(Enter).Snap().Key(Enter).Snap().Key(Enter);
    HarnessResult r = HarnessRun(s, SetupBody, WithSettings("", true));
    ASSERT_EQ(r.end, EndReturned) << r.err;
    // The call typed in small letters is stored in capitals. Serial is 0 because it is one less
    // than the number after the category digit: 1001 is category 1 and number 001.
    EXPECT_EQ(r.err, "own 'QQ1ABC' band 1 mode 2 operating 1 category 1 sent '1001' last '1000' serial 0 speed 13 port 1");
    ASSERT_EQ(r.snaps.size(), 8u);
    const HarnessScreen& name = r.snaps[0];
    EXPECT_EQ(name.Text(20, 11, 13), "Good luck in:");
    EXPECT_EQ(name.Text(34, 14, 12), "Contest name");
    EXPECT_EQ(name.Text(18, 12, 45), " REPUBLIC OF BASHKORTOSTAN OPEN CHAMPIONSHIP ");
    // Nine blanks, 29 characters and seven blanks make the same 45 columns as the name's row, so
    // the check also covers the cells on both sides of the subtitle.
    EXPECT_EQ(name.Text(18, 13, 45), std::string(9, ' ') + "\"KARMO TSIL (RENDA) Memorial\"" + std::string(7, ' '));
    EXPECT_EQ(name.Attr(18, 12), 0x4F);
    // The name has 43 letters from column 19, so column 62 is the cell just after the last one:
    // editing starts at the end of the text.
    EXPECT_EQ(name.cursorCol, 62);
    const HarnessScreen& operation = r.snaps[1];
    EXPECT_EQ((uint8_t)operation.Text(40, 14, 1)[0], 27);
    EXPECT_EQ((uint8_t)operation.Text(42, 14, 1)[0], 26);
    EXPECT_EQ(operation.Text(29, 15, 10), " OPERATING");
    EXPECT_EQ(operation.Attr(29, 15), 0x3F);
    EXPECT_EQ(operation.Text(41, 15, 9), " WRITELOG");
    EXPECT_EQ(operation.Attr(41, 15), 0x17);
    const HarnessScreen& mode = r.snaps[2];
    // The mode screen draws its arrows on the row that held the operation labels, so those labels
    // have to be gone first.
    EXPECT_EQ(mode.Text(29, 15, 23).find("OPERATING"), std::string::npos);
    EXPECT_EQ((uint8_t)mode.Text(39, 15, 1)[0], 27);
    EXPECT_EQ((uint8_t)mode.Text(41, 15, 1)[0], 26);
    EXPECT_EQ(mode.Text(36, 16, 3), " CW");
    EXPECT_EQ(mode.Attr(36, 16), 0x17);
    EXPECT_EQ(mode.Text(41, 16, 3), " SB");
    // SB is highlighted because the mode code is 2 by default, which a missing settings file
    // leaves in place.
    EXPECT_EQ(mode.Attr(41, 16), 0x3F);
    // SB offers the port screen too, for the voice keyer's PTT, under its own caption; " NONE" first.
    const HarnessScreen& ptt = r.snaps[3];
    EXPECT_EQ(ptt.Text(50, 16, 8), "PTT PORT");
    EXPECT_EQ(ptt.Text(50, 18, 5), " NONE");
    EXPECT_EQ(ptt.Attr(50, 18), 0x3F);
    EXPECT_EQ(ptt.Text(50, 19, 5), " COM1");
    const HarnessScreen& call = r.snaps[4];
    EXPECT_EQ(call.Text(34, 7, 9), "OWN CALL:");
    EXPECT_EQ(call.Text(37, 9, 3), "OK?");
    EXPECT_EQ(call.Attr(40, 20), 0x11);  // rows 5-25 cleared to blue
    EXPECT_EQ(r.snaps[5].Text(38, 14, 28), "QQ1ABC log is not found. OK?");
    EXPECT_EQ(r.snaps[6].Text(39, 10, 9), "CATEGORY:");
    EXPECT_EQ(r.snaps[6].Text(42, 11, 3), " 1 ");
    EXPECT_EQ(r.snaps[6].Attr(43, 11), 0x43);
    EXPECT_EQ(r.snaps[7].Text(45, 13, 10), "SENT  NR: ");
    // The check takes in the blanks around the number, so digits left over from something longer
    // would fail it.
    EXPECT_EQ(r.snaps[7].Text(45, 14, 8), " 1001   ");
    EXPECT_EQ(r.snaps[7].Attr(46, 14), 0x34);
    // Accepting the "log is not found" question and finishing the set-up leaves a log file in the
    // folder, although no contact has been entered.
    EXPECT_TRUE(r.Exists("QQ1ABC.all"));
}

TEST(StoreStation, SetupWithACompleteSettingsFileContinuesTheOldLog) {
    HarnessOptions o = WithSettings("QQ2XYZ\r\n311\r\n1045\r\n15\r\n6\r\n");
    o.files.push_back({"QQ2XYZ.all",
                       "DEC.23.2026  3.5   0  CW  12:05  QQ5AAA       1044   1005     1\r\n"
                       "DEC.23.2026  3.5      CW  12:06  QQ5BBB       1045   1007     1\r\n"});
    HarnessScript s;
    // The log of QQ2XYZ exists, so the "log is not found" question does not come up and one Enter
    // fewer is needed than in the test above. The first snapshot is taken before Down, so it still
    // shows the port from the settings.
    s.Key(Enter).Key(Enter).Key(Enter).Snap().Ext(Down).Key(Enter).Snap().Key(Enter).Snap().Key(Enter).Snap().Key(Enter);
    HarnessResult r = HarnessRun(s, SetupBody, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    // The blank in last '1045 ' shows that the value comes from the log's column and not from the
    // settings, which give 1045 without it. The next number is 1046, with serial 45. Band ends as
    // 2 although the settings say 3; the contacts in the log are on 3.5. Port 7 is the 6 of the
    // settings moved by Down.
    EXPECT_EQ(r.err, "own 'QQ2XYZ' band 2 mode 1 operating 1 category 1 sent '1046' last '1045 ' serial 45 speed 15 port 7");
    ASSERT_EQ(r.snaps.size(), 4u);
    const HarnessScreen& port = r.snaps[0];
    EXPECT_EQ(port.Text(64, 16, 11), " Ctrl+S for");
    EXPECT_EQ(port.Text(64, 17, 12), "Sound On/Off");
    // The cast matters where char is signed: 201 would otherwise compare as a negative number. The
    // four corners enclose columns 60 to 79 and rows 18 to 25, which leaves rows 19 to 24 for the
    // six warning lines.
    EXPECT_EQ((uint8_t)port.Text(60, 18, 1)[0], 201);
    EXPECT_EQ((uint8_t)port.Text(79, 18, 1)[0], 184);
    EXPECT_EQ((uint8_t)port.Text(60, 25, 1)[0], 211);
    EXPECT_EQ((uint8_t)port.Text(79, 25, 1)[0], 217);
    EXPECT_EQ(port.Attr(60, 18), 0x97);  // blinking light grey on blue
    const char* warning[] = {"    Attention!",    "COM-ports are good", "   only for DOS,",
                             " not for WINDOWS!", "LPT-ports are good", " for WINDOWS too!"};
    for (int i = 0; i < 6; i++) EXPECT_EQ(port.Text(61, 19 + i, strlen(warning[i])), warning[i]);
    EXPECT_EQ(port.Text(50, 16, 7), "CW PORT");
    EXPECT_EQ((uint8_t)port.Text(51, 17, 1)[0], 25);
    EXPECT_EQ((uint8_t)port.Text(54, 17, 1)[0], 24);
    const char* names[] = {" NONE", " COM1", " COM2", " COM3", " COM4", " LPT1", " LPT2"};
    for (int c = 1; c <= 7; c++) {
        EXPECT_EQ(port.Text(50, 17 + c, 5), names[c - 1]);
        // Choice c stands on row 17 + c, so " NONE" is on row 18 and " LPT2" on row 24. The 6 from
        // the settings puts the highlight on " LPT1".
        EXPECT_EQ(port.Attr(50, 17 + c), c == 6 ? 0x3F : 0x17) << c;
    }
    EXPECT_EQ(r.snaps[1].Text(34, 8, 7), "QQ2XYZ ");
    EXPECT_EQ(r.snaps[2].Text(42, 11, 2), " 1");
    EXPECT_EQ(r.snaps[3].Text(45, 14, 5), " 1046");
}

TEST(StoreStation, SetupWithAMalformedSettingsFile) {
    // Control, NUL and high bytes in the call, a band out of range, digits among letters, a speed out of range,
    // a port that is no number; LF line ends and a sixth line.
    static const char settings[] = "\x01QQ3\xff\0ABCDEFGHIJKLMNOP\n711\na1b2c3d4e5f6\n99\n3x\nsix\n";
    // The length is passed because the text contains a NUL, at which a plain C string would end.
    // The minus one leaves out the terminator that the compiler adds to the literal.
    HarnessOptions o = WithSettings(std::string(settings, sizeof settings - 1));
    HarnessScript s;
    s.Key(Enter).Key(Enter).Key(Enter).Snap().Key(Enter).Key(Esc).Keys("QQ3ABC").Key(Enter).Key(Enter);
    // Backspace empties the category, the Enter after it is refused, and 7 is then accepted. On
    // the sent number, Esc discards the proposed 7001 and a single 7 is entered instead.
    s.Key(Backspace).Snap().Key(Enter).Key('7').Key(Enter).Snap().Key(Esc).Key('7').Key(Enter);
    HarnessResult r = HarnessRun(s, SetupBody, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "own 'QQ3ABC' band 1 mode 1 operating 1 category 7 sent '7' last '1000' serial 0 speed 13 port 0");
    ASSERT_EQ(r.snaps.size(), 3u);
    // The port read as 0 is shown as " NONE" and kept as read.
    EXPECT_EQ(r.snaps[0].Attr(50, 18), 0x3F);
    EXPECT_EQ(r.snaps[0].Text(50, 18, 5), " NONE");
    EXPECT_EQ(r.snaps[1].Text(42, 11, 3), "   ");  // the category cleared
    EXPECT_EQ(r.snaps[2].Text(45, 14, 5), " 7001");
    EXPECT_TRUE(r.Exists("QQ3ABC.all"));
}

TEST(StoreStation, AltXLeavesEveryScreen) {
    const struct {
        const char* screen;
        const char* settings;
        std::vector<int> keys;
    } cases[] = {
        {"contest name", "", {}},
        {"operation", "", {Enter}},
        {"mode", "", {Enter, Enter}},
        {"keying port", "\r\n111\r\n", {Enter, Enter, Enter}},
        {"own call", "", {Enter, Enter, Enter}},
        {"category", "", {Enter, Enter, Enter, 'Q', 'Q', '1', Enter, Enter}},
        {"sent number", "", {Enter, Enter, Enter, 'Q', 'Q', '1', Enter, Enter, Enter}},
    };
    for (auto& c : cases) {
        HarnessScript s;
        for (int k : c.keys) s.Key(k);
        s.Ext(AltX).Key(Enter);
        HarnessResult r = HarnessRun(s, SetupBody, WithSettings(c.settings));
        // EndExited means the program ended inside the set-up and did not return from it. That is
        // why standard error must be empty, and the settings file must still hold the bytes it
        // started with.
        ASSERT_EQ(r.end, EndExited) << c.screen;
        EXPECT_EQ(r.exitCode, 0) << c.screen;
        EXPECT_EQ(r.err, "") << c.screen;
        EXPECT_EQ(r.File("Vel_Brod.ini"), c.settings) << c.screen;
        EXPECT_EQ(r.screen.Attr(40, 12), 0x07) << c.screen;  // the screen was reset
    }
}

/* ------------------------------------------------------- single screens */

TEST(StoreStation, TheContestNameAndItsSubtitle) {
    HarnessScript s;
    // Backspace takes the final P and typing it restores the name. X is refused because the name
    // is back at 43 characters. Home and Del then make room for one letter at the front, so r goes
    // in as R and the cursor stops at column 20, just after it.
    s.Key(Backspace).Snap().Key('P').Snap().Key('X').Ext(Home).Ext(Del).Key('r').Snap();
    // After Esc and the refused Enter, "q/1" gives Q/1. Two steps left put the cursor after the Q,
    // the blank makes "Q /1", and End with 2 makes "Q /12".
    s.Key('-').Key(Esc).Key(Enter).Snap().Keys("q/1").Ext(Left).Ext(Left).Key(' ').Ext(End).Key('2').Key(Enter);
    HarnessResult r = HarnessRun(s, [] {
        EditContestName();
        fprintf(stderr, "'%s' '%s'", Station.contestName, Station.subtitle);
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "'Q /12' ''");
    ASSERT_EQ(r.snaps.size(), 4u);
    const std::string full = "REPUBLIC OF BASHKORTOSTAN OPEN CHAMPIONSHIP", subtitle = "\"KARMO TSIL (RENDA) Memorial\"";
    // The 43rd cell must be blank, which shows that the deleted letter was also wiped from the
    // screen.
    EXPECT_EQ(r.snaps[0].Text(19, 12, 43), full.substr(0, 42) + " ");
    EXPECT_EQ(r.snaps[0].Text(27, 13, 29), std::string(29, ' '));   // another name: no subtitle
    EXPECT_EQ(r.snaps[1].Text(27, 13, 29), subtitle);              // the name typed back: the subtitle too
    EXPECT_EQ(r.snaps[2].Text(19, 12, 43), full);                  // 44th character refused; r upper-cased
    EXPECT_EQ(r.snaps[2].Text(27, 13, 29), subtitle);
    EXPECT_EQ(r.snaps[2].cursorCol, 20);
    EXPECT_EQ(r.snaps[3].Text(18, 12, 45), std::string(45, ' '));  // Esc empties; Enter on nothing stays
    EXPECT_EQ(r.snaps[3].cursorCol, 19);
}

TEST(StoreStation, OperationAndModeScreensPreselectFromTheModeCode) {
    HarnessScript s;
    // Left moves to OPERATING and Right back to WRITELOG, which Enter takes, so isOperating
    // becomes 0. On the mode screen End moves to SB, and Home returns to CW before the second
    // Enter.
    s.Snap().Ext(Left).Snap().Ext(Right).Key(Enter).Snap().Ext(End).Snap().Ext(Home).Key(Enter);
    HarnessResult r = HarnessRun(s, [] {
        Station.modeCode = 3;
        ChooseOperation();
        ChooseMode();
        fprintf(stderr, "%d %d", Station.modeCode, Station.isOperating);
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "1 0");  // CW; the set-up then makes it 3, WRITELOG
    ASSERT_EQ(r.snaps.size(), 4u);
    EXPECT_EQ(r.snaps[0].Attr(41, 15), 0x3F);  // WRITELOG preselected
    EXPECT_EQ(r.snaps[1].Attr(29, 15), 0x3F);
    EXPECT_EQ(r.snaps[2].Attr(36, 16), 0x3F);  // CW preselected
    EXPECT_EQ(r.snaps[3].Attr(41, 16), 0x3F);
    EXPECT_EQ(r.screen.Text(39, 15, 4), "    ");  // the arrows are cleared
}

TEST(StoreStation, TheKeyingPortChoice) {
    // shown is the choice the screen returns, saved what Station.portChoice holds afterwards. A
    // start outside 1 to 7 is shown as 1, and the stored value is replaced when the choice ends
    // elsewhere: 9 with Down and Up ends on 1 again and stays 9, while 12 with Down becomes 2. Up
    // on 1 and Down on 7 do not wrap round.
    const struct {
        int start;
        std::vector<int> keys;
        int shown, saved;
    } cases[] = {
        {1, {Down, Down}, 3, 3},   {1, {End, Up}, 6, 6},       {7, {Home}, 1, 1},  {1, {PgDn}, 7, 7},
        {7, {PgUp}, 1, 1},         {1, {CtrlEnd}, 7, 7},       {7, {CtrlHome}, 1, 1}, {1, {CtrlPgDn}, 7, 7},
        {7, {CtrlPgUp}, 1, 1},     {1, {Up, Up}, 1, 1},        {7, {Down}, 7, 7},  {4, {}, 4, 4},
        {0, {}, 1, 0},             {9, {Down, Up}, 1, 9},      {12, {Down}, 2, 2},
    };
    for (auto& c : cases) {
        HarnessScript s;
        for (int k : c.keys) s.Ext(k);
        s.Key(Enter);
        // The lambda captures nothing, so it can read a local variable only if that is static. The
        // value is assigned on a separate line because a static's initialiser would run just once,
        // for the first row.
        static int start;
        start = c.start;
        HarnessResult r = HarnessRun(s, [] {
            Station.portChoice = start;
            int shown = ChooseKeyingPortScreen();
            fprintf(stderr, "%d %d", shown, Station.portChoice);
        });
        ASSERT_EQ(r.end, EndReturned) << c.start;
        EXPECT_EQ(r.err, std::to_string(c.shown) + " " + std::to_string(c.saved)) << c.start;
        EXPECT_EQ(r.screen.Attr(50, 17 + c.shown), 0x3F) << c.start;
    }
}

TEST(StoreStation, CtrlSOnThePortScreenTurnsTheSidetoneOff) {
    // Code 19 is Ctrl+S and goes through Key as a plain code. Sound is switched on first in the
    // body, so the 0 printed at the end has to come from this key.
    HarnessResult r = HarnessRun(HarnessScript().Key(19).Snap().Key(Enter), [] {
        Keyer.soundOn = true;
        ChooseKeyingPortScreen();
        fprintf(stderr, "%d", Keyer.soundOn);
    });
    ASSERT_EQ(r.end, EndReturned);
    EXPECT_EQ(r.err, "0");
    ASSERT_EQ(r.snaps.size(), 1u);
    // " Ctrl+S for" starts at column 64, and the nine columns 64 to 72 are blanked. The "or" of
    // "for" sits at 73 and 74, just beyond them.
    EXPECT_EQ(r.snaps[0].Text(64, 16, 9), std::string(9, ' '));
    EXPECT_EQ(r.snaps[0].Text(73, 16, 2), "or");  // the hint's letters from column 73 stay
    EXPECT_EQ(r.snaps[0].Text(73, 17, 3), "Off");
}

TEST(StoreStation, APortHeldByAnotherProgramIsToldOnThePortScreenAndKeylogGoesOnAsNone) {
    // COM1 (choice 2) is held elsewhere: Enter tells it in one line and moves the highlight to " NONE";
    // the next Enter goes on with no port, and the settings keep COM1 for the next start.
    HarnessResult r = HarnessRun(HarnessScript().Ext(Down).Key(Enter).Snap().Key(Enter), [] {
        Headless.portBusy = true;
        Station.portChoice = 1;
        int shown = ChooseKeyingPortScreen();
        // The keyer is started with the returned choice, 1, and not with the saved 2, which would
        // be the port that is held.
        StartKeyer(shown);
        fprintf(stderr, "%d %d %d %d", shown, Station.portChoice, KeyingPort.kind, PortIsOpen());
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    // In order: the returned choice 1, the saved choice 2, no port kind and no open port. When the
    // screen itself moves the highlight to " NONE", the saved choice is not overwritten, unlike a
    // move made with the keys.
    EXPECT_EQ(r.err, "1 2 0 0");
    ASSERT_EQ(r.snaps.size(), 1u);
    // The message has 44 characters; the three blanks after it check that the row holds nothing
    // more just behind the text.
    EXPECT_EQ(r.snaps[0].Text(2, 25, 47), "COM1 /dev/ttyS0 is in use by another program   ");
    EXPECT_EQ(r.snaps[0].Attr(2, 25), 0x1E);
    EXPECT_EQ(r.snaps[0].Text(50, 18, 5), " NONE");
    EXPECT_EQ(r.snaps[0].Attr(50, 18), 0x3F);  // highlighted
    EXPECT_EQ(r.snaps[0].Attr(50, 19), 0x17);
    EXPECT_TRUE(r.port.empty());  // nothing was written to the other program's port
}

TEST(StoreStation, TheCategoryPrompt) {
    // Enter alone takes the '1' already in the field. A typed digit replaces the one before it, so
    // 9 and then 8 gives 8. After Esc the field is empty and Enter is refused; the letter A is not
    // taken, so the second Enter is refused as well. The codes 0 and 59 go in as two plain codes
    // and change nothing.
    const struct {
        std::vector<int> keys;
        char category;
    } cases[] = {
        {{Enter}, '1'},
        {{'0', Enter}, '0'},
        {{Esc, Enter, 'A', Enter, '5', Enter}, '5'},
        {{Backspace, 0, 59, '9', '8', Enter}, '8'},
    };
    for (auto& c : cases) {
        HarnessScript s;
        for (int k : c.keys) s.Key(k);
        HarnessResult r = HarnessRun(s, [] {
            ChooseCategory();
            fprintf(stderr, "%c", Station.category);
        });
        ASSERT_EQ(r.end, EndReturned);
        EXPECT_EQ(r.err, std::string(1, c.category));
        // With no keys left over, the prompt cannot have ended early on one of the Enters it
        // should refuse.
        EXPECT_EQ(r.keysLeft, 0u);
    }
}

TEST(StoreStation, TheSentNumberPrompt) {
    // The state before the prompt: the sent text, the last sent and the category digit.
    const struct {
        const char* name;
        const char* sent;
        const char* last;
        std::vector<int> keys;
        const char* proposal;
        const char* result;
        int serial;
    } cases[] = {
        {"first start", "1000", "", {Enter}, "1001", "1001", 0},
        {"last sent 1000, no old log", "1000", "1000", {Enter}, "10", "10", 0},
        {"after an old log", "1045 ", "1045", {Enter}, "1046", "1046", 45},
        {"digit after the category", "1000", "", {0, Home, '5', Enter}, "1001", "15001", 5000},
        {"Backspace takes the last digit", "1000", "", {Backspace, Backspace, '9', Enter}, "1001", "109", 8},
        {"Esc, then 7", "1000", "", {Esc, '7', Enter}, "1001", "7", 0},
        {"Del under the cursor", "1000", "", {0, Home, 0, Del, Enter}, "1001", "101", 0},
        {"Enter refused when empty", "1000", "", {Esc, Enter, '2', '5', Enter}, "1001", "25", 4},
        {"insert in the middle", "1000", "", {0, Left, 0, Left, '4', Enter}, "1001", "10401", 400},
        {"five digits at most", "1000", "", {'7', '7', '7', Enter}, "1001", "10017", 16},
        {"the cursor stays within the text", "1000", "", {Esc, 0, Right, 0, Home, '3', '4', Enter}, "1001", "34", 3},
    };
    for (auto& c : cases) {
        HarnessScript s;
        s.Snap();
        for (size_t i = 0; i < c.keys.size(); i++) {
            if (c.keys[i] == 0) {
                // A 0 in the list marks the next entry as an extended key. The index moves on here
                // so that the pair is used up in one pass, which means a 0 must not be the last
                // entry of a row.
                s.Ext(c.keys[++i]);
            } else {
                s.Key(c.keys[i]);
            }
        }
        // Static for the same reason as in the port test: the lambda has no captures. The pointers
        // are set again for each row before the run starts.
        static const char *sent, *last;
        sent = c.sent;
        last = c.last;
        HarnessResult r = HarnessRun(s, [] {
            snprintf(Texts.sentText, sizeof Texts.sentText, "%s", sent);
            snprintf(Station.lastSent, sizeof Station.lastSent, "%s", last);
            Station.category = sent[0];
            AskSentNumber();
            fprintf(stderr, "%s %d", Texts.sentText, Station.sentSerial);
        });
        ASSERT_EQ(r.end, EndReturned) << c.name;
        EXPECT_EQ(r.err, std::string(c.result) + " " + std::to_string(c.serial)) << c.name;
        ASSERT_EQ(r.snaps.size(), 1u);
        // The added blank proves that the proposal ends there; without it, a proposal of 10 would
        // also match a screen showing 1001.
        EXPECT_EQ(r.snaps[0].Text(46, 14, strlen(c.proposal) + 1), std::string(c.proposal) + " ") << c.name;
    }
}

}  // namespace
