// The CW message editor: its screen, the editing keys, "Texts.lst" as it writes it, and its ways out.
#include <gtest/gtest.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "keylog/keyer/engine.h"
#include "keylog/keyer/keyer.h"
#include "platform/files.h"
#include "tests/keylog/keyer_support.h"

namespace {

// The file the editor starts from: thirteen messages and a comment line.
const std::vector<std::string> OldTexts = {
    "F1:  CQ CQ TEST", "F2:  NR #", "F3:  TU", "F4:  DE $", "F5:  @", "F6:  CL?", "F7:  NR?", "F8:  BFR",
    "F9:  QRL?", "F10: CQ TEST $", " + : TU $ TEST", " - : TU", " \\ : ?", "Ins = F5 + F2",
};

// The editor on the CW operating screen, the messages of the file loaded.
void EditorBody() {
    KeyerScreen(2);
    LoadTexts();
    EditMessages();
}

// What the editor writes for thirteen messages.
std::string TextsFile(const std::vector<std::string>& m) {
    static const char* const labels[] = {"F1:  ", "F2:  ", "F3:  ", "F4:  ", "F5:  ", "F6:  ", "F7:  ",
                                         "F8:  ", "F9:  ", "F10: ", " + : ", " - : ", " \\ : "};
    std::string out;
    for (int k = 0; k < 13; k++) out += std::string(labels[k]) + m[k] + "\r\n";
    std::string line(56, '_');
    return out + "Ins = F5 + F2\r\n" + line + "\r\n\r\n" + line + "\r\n";
}

}  // namespace

TEST(KeyerEditor, TheEditorScreen) {
    HarnessResult r = HarnessRun(HarnessScript().Snap().Key(KEnter), EditorBody, WithTexts(OldTexts));
    ASSERT_EQ(r.end, EndReturned) << r.err;
    ASSERT_EQ(r.snaps.size(), 1u);
    const HarnessScreen& s = r.snaps[0];
    EXPECT_EQ(s.Text(58, 2, 23), " SENDING TEXTs EDITION:");
    EXPECT_EQ(s.Attr(58, 2), 0x30);
    EXPECT_EQ((uint8_t)s.Text(58, 3, 1)[0], 218);   // the frame's corners
    EXPECT_EQ((uint8_t)s.Text(80, 18, 1)[0], 217);
    EXPECT_EQ(s.Text(58, 19, 23), " $ = OwnCall,  @ = Stn ");
    EXPECT_EQ(s.Text(58, 20, 23), " # = SentNr, + speed - ");
    const char* labels[] = {"F1 ", "F2 ", "F3 ", "F4 ", "F5 ", "F6 ", "F7 ", "F8 ", "F9 ", "F10", " + ", " - ", " \\ ", "Ins"};
    for (int k = 1; k <= 14; k++) EXPECT_EQ(s.Text(59, 3 + k, 3), labels[k - 1]) << k;
    const char* texts[] = {"CQ CQ TEST", "NR #", "TU", "DE $", "@", "CL?", "NR?", "BFR", "QRL?", "CQ TEST $",
                           "TU $ TEST", "TU", "?"};
    for (int k = 1; k <= 13; k++) EXPECT_EQ(s.Text(63, 3 + k, (int)strlen(texts[k - 1]) + 1), texts[k - 1] + std::string(" ")) << k;
    EXPECT_EQ(s.Text(63, 17, 9), "= F5 + F2");
    EXPECT_EQ(s.cursorCol, 73);  // after the first message
    EXPECT_EQ(s.cursorRow, 4);
    // Leaving blanks the area to blue.
    EXPECT_EQ(r.screen.Text(58, 10, 23), std::string(23, ' '));
    EXPECT_EQ(r.screen.Attr(60, 10), 0x11);
}

TEST(KeyerEditor, TheEditingKeys) {
    const struct {
        const char* name;
        HarnessScript keys;
        int line;
        const char* text;
    } cases[] = {
        {"typing at the end", HarnessScript().Keys(" k"), 1, "CQ CQ TEST K"},
        {"a 17th character does nothing", HarnessScript().Keys("ABCDEFGHIJ"), 1, "CQ CQ TESTABCDEF"},
        {"inserting at the cursor", HarnessScript().Ext(SHome).Keys("V"), 1, "VCQ CQ TEST"},
        {"backspace, left and right", HarnessScript().Ext(SLeft).Ext(SLeft).Key(KBackspace).Ext(SRight).Keys("X"), 1,
         "CQ CQ TSXT"},
        {"backspace at the start and Del past the end do nothing",
         HarnessScript().Ext(SDel).Ext(SHome).Key(KBackspace), 1, "CQ CQ TEST"},
        {"Del at the cursor", HarnessScript().Ext(SHome).Ext(SDel).Ext(SDel).Ext(SDel), 1, "CQ TEST"},
        {"characters a message cannot hold are ignored", HarnessScript().Keys(",.:;!*"), 1, "CQ CQ TEST"},
        {"the marks and the signs", HarnessScript().Keys("$#@+-/?1"), 1, "CQ CQ TEST$#@+-/"},
        // Moving from a long line to a shorter one puts the cursor right after the shorter text.
        {"down to a shorter line", HarnessScript().Ext(SDown).Keys("Z"), 2, "NR #Z"},
        // The cursor keeps its column on a line that is long enough.
        {"up to a longer line", HarnessScript().Ext(SDown).Ext(SDown).Ext(SUp).Keys("Z"), 2, "NRZ #"},
        {"a line of spaces is stored empty",
         HarnessScript().Ext(SDown).Ext(SDown).Key(KBackspace).Key(KBackspace).Keys("   ").Ext(SUp), 3, ""},
        {"trailing spaces are cut", HarnessScript().Keys("   ").Ext(SDown), 1, "CQ CQ TEST"},
        {"ctrl+end goes to the last line", HarnessScript().Ext(SCtrlEnd).Keys("!Q"), 13, "?Q"},
        {"ctrl+home back to the first", HarnessScript().Ext(SCtrlEnd).Ext(SCtrlHome).Keys("Q"), 1, "CQQ CQ TEST"},
        {"up on the first line stays", HarnessScript().Ext(SUp).Keys("Q"), 1, "CQ CQ TESTQ"},
    };
    for (auto& c : cases) {
        static int line;
        line = c.line;
        HarnessScript s = c.keys;
        s.Key(KEnter);
        HarnessResult r = HarnessRun(s, [] {
            EditorBody();
            fprintf(stderr, "%s", MessageTable[line]);
        }, WithTexts(OldTexts));
        ASSERT_EQ(r.end, EndReturned) << c.name << r.err;
        EXPECT_EQ(r.err, c.text) << c.name;
    }
}

TEST(KeyerEditor, TheFileIsWrittenInTheFormItIsReadBackIn) {
    HarnessScript s;
    s.Keys(" K").Ext(SDown).Ext(SDown).Ext(SDown).Ext(SDown).Key(KBackspace).Keys("5NN").Key(KEsc);
    HarnessResult r = HarnessRun(s, [] {
        EditorBody();
        std::string before;
        for (int k = 1; k <= 15; k++) before += std::string(MessageTable[k]) + "|";
        LoadTexts();
        std::string after;
        for (int k = 1; k <= 15; k++) after += std::string(MessageTable[k]) + "|";
        fprintf(stderr, "%s\n%s", before.c_str(), after.c_str());
    }, WithTexts(OldTexts));
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.File("Texts.lst"), TextsFile({"CQ CQ TEST K", "NR #", "TU", "DE $", "5NN", "CL?", "NR?", "BFR",
                                              "QRL?", "CQ TEST $", "TU $ TEST", "TU", "?"}));
    // Read back, the file gives the same thirteen messages, "$?" and the rebuilt entry 15.
    std::string both = r.err, before = both.substr(0, both.find('\n')), after = both.substr(both.find('\n') + 1);
    EXPECT_EQ(before, "CQ CQ TEST K|NR #|TU|DE $|5NN|CL?|NR?|BFR|QRL?|CQ TEST $|TU $ TEST|TU|?|$?|5NN NR #|");
    EXPECT_EQ(after, before);
}

TEST(KeyerEditor, AMissingFileIsCreated) {
    HarnessResult r = HarnessRun(HarnessScript().Key(' ').Keys("CQ").Key(KEnter), [] {
        KeyerScreen(2);
        LoadTexts();  // the notice for the missing file takes the first key
        EditMessages();
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.File("Texts.lst"), TextsFile({"CQ", "", "", "", "", "", "", "", "", "", "", "", ""}));
}

TEST(KeyerEditor, EveryWayOutSavesAndNoneQuits) {
    // Alt+T and Alt+X leave like Enter and Esc; the program goes on on the operating screen.
    for (int scan : {SAltT, SAltX}) {
        HarnessScript s;
        s.Ext(SAltT).Keys("X").Ext(scan).Keys("QQ2");
        HarnessResult r = HarnessRun(s, [] {
            KeyerScreen(2);
            LoadTexts();
            KeylogRunPasses();
        }, WithTexts(OldTexts));
        ASSERT_EQ(r.end, EndOutOfKeys) << scan << r.err;
        EXPECT_NE(r.File("Texts.lst").find("F1:  CQ CQ TESTX\r\n"), std::string::npos) << scan;
        EXPECT_EQ(r.screen.Text(21, 21, 4), "QQ2 ") << scan;
    }
}

TEST(KeyerEditor, NewTextsTakeEffectAtOnce) {
    // Entry 5 changed: Ins sends the new entry 15 right after the editor.
    HarnessScript s;
    s.Ext(SAltT).Ext(SDown).Ext(SDown).Ext(SDown).Ext(SDown).Key(KBackspace).Keys("5NN").Key(KEnter);
    s.Keys("QQ2ABC").Ext(SIns);
    HarnessResult r = HarnessRun(s, [] {
        KeyerScreen(2);
        LoadTexts();
        KeylogRunPasses();
    }, WithTexts(OldTexts));
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    EXPECT_EQ(KeyerMorse(r.port, 40), "5NN NR 1TT1");  // "#": the sent number, its zeros as T
}

TEST(KeyerEditor, AFileThatCannotBeWrittenKeepsTheOldOneAndTheContestGoesOnWithTheNewTexts) {
    // Every write fails (a full disk): the editor says so in one line, F1 sends the edited text, and the
    // quit names the file among those not written.
    for (int error : {ENOSPC, EIO, EACCES}) {
        HarnessOptions o = WithTexts(OldTexts);
        static int failure;
        failure = error;
        HarnessScript s;
        s.Ext(SAltT).Keys("X").Key(KEnter).Snap().Ext(SF1).Idle(20000).Keys("QQ2").Snap();
        HarnessResult r = HarnessRun(s, [] {
            KeyerScreen(2);
            LoadTexts();
            FileFaults = {0, failure, -1};
            KeylogRunPasses();
        }, o);
        ASSERT_EQ(r.end, EndOutOfKeys) << error << r.err;
        std::string old;
        for (auto& l : OldTexts) old += l + "\r\n";
        EXPECT_EQ(r.File("Texts.lst"), old) << error;
        ASSERT_EQ(r.snaps.size(), 2u);
        EXPECT_EQ(r.snaps[0].Text(58, 2, 23), " Texts.lst NOT SAVED   ") << error;
        EXPECT_EQ(r.snaps[0].Attr(59, 2), 0x4E) << error;
        EXPECT_EQ(r.snaps[0].Text(58, 3, 23), std::string(23, ' ')) << error;
        EXPECT_EQ(KeyerMorse(r.port, 40), "CQ CQ TESTX") << error;
        EXPECT_EQ(r.snaps[1].Text(21, 21, 4), "QQ2 ") << error;  // the entry line takes keys again
        EXPECT_EQ(r.snaps[1].Text(58, 2, 20), std::string(20, ' ')) << error;  // the line goes with the next call
        EXPECT_EQ(r.err, "") << error;
    }
}

TEST(KeyerEditor, AFailedSaveIsNamedAtTheQuitUnlessALaterSaveWorked) {
    // The first save fails, the quit (files written again) names Texts.lst with its reason and ends with 1;
    // when a second save works, nothing is named and the quit ends with 0.
    for (bool saveAgain : {false, true}) {
        HarnessOptions o = WithTexts(OldTexts);
        static bool again;
        again = saveAgain;
        HarnessResult r = HarnessRun(HarnessScript().Keys("X").Key(KEnter).Keys("Y").Key(KEnter).Ext(SAltQ).Keys("YN"), [] {
            KeyerScreen(2);
            LoadTexts();
            FileFaults = {0, ENOSPC, -1};
            EditMessages();
            FileFaults = {-1, 0, -1};
            if (again) EditMessages();
            KeylogRunPasses();
        }, o);
        ASSERT_EQ(r.end, EndExited) << saveAgain << r.err;
        if (saveAgain) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.err.find("Texts.lst"), std::string::npos) << r.err;
            EXPECT_NE(r.File("Texts.lst").find("F1:  CQ CQ TESTXY\r\n"), std::string::npos);
        } else {
            EXPECT_EQ(r.exitCode, 1) << r.err;
            EXPECT_NE(r.err.find("not written: Texts.lst (No space left on device)"), std::string::npos) << r.err;
        }
    }
}

TEST(KeyerEditor, AStopAtAnyPointLeavesTheOldFileOrTheNewOne) {
    std::string old;
    for (auto& l : OldTexts) old += l + "\r\n";
    std::string renewed = TextsFile({"CQ CQ TESTX", "NR #", "TU", "DE $", "@", "CL?", "NR?", "BFR", "QRL?",
                                     "CQ TEST $", "TU $ TEST", "TU", "?"});
    int stops = 0;
    for (int ops = 0; ops < 100; ops++) {
        HarnessOptions o = WithTexts(OldTexts);
        static int kill;
        kill = ops;
        HarnessResult r = HarnessRun(HarnessScript().Keys("X").Key(KEnter), [] {
            KeyerScreen(2);
            LoadTexts();
            FileFaults.opsBeforeKill = kill;
            EditMessages();
        }, o);
        std::string now = r.File("Texts.lst");
        EXPECT_TRUE(now == old || now == renewed) << "stopped after " << ops << " operations:\n" << now;
        if (r.end == EndReturned) {
            EXPECT_EQ(now, renewed);
            break;
        }
        stops++;
    }
    EXPECT_GT(stops, 0);
}
