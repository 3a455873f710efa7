// The operator's senders on the operating screen: requests queued while a message is keyed, the
// CQ auto-sender, the keyboard sender, the speed entry and the zero-character entry.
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

// The messages of these tests, one for each key.
const std::vector<std::string> Messages = {
    "F1:  CQ", "F2:  NR", "F3:  TU", "F4:  DE", "F5:  STN", "F6:  CL?", "F7:  NR?", "F8:  BFR", "F9:  K",
    "F10: E",  " + : TU E", " - : TU N", " \\ : ?",
};

// The run of a script on the CW operating screen with the messages above, QQ2XYZ already worked on
// band 1 in this tour, in the style asked for.
HarnessResult Operate(const HarnessScript& s, bool drav = false) { return KeyerOperate(s, Messages, drav); }

// The spans of the port at one value, in ms, leaving out the last span.
std::vector<double> SpansAt(const std::vector<HeadlessMark>& port, int value) {
    std::vector<KeyerSpan> spans = KeyerSpans(port);
    std::vector<double> out;
    for (size_t i = 0; i + 1 < spans.size(); i++)
        if (spans[i].value == value) out.push_back(spans[i].us / 1000.0);
    return out;
}

}  // namespace

/* ------------------------------------------------------ queued requests */

TEST(KeyerSenders, KeysQueuedWhileAMessageIsKeyedRunAfterIt) {
    const struct {
        const char* name;
        HarnessScript keys;
        bool drav;
        const char* keyed;
    } cases[] = {
        // DRAV, search mode, an empty line: the queued Enter sends entry 4 after entry 1.
        {"Enter", HarnessScript().Ext(SF1).Key(KEnter), true, "CQ|DE"},
        {"the later of two function keys", HarnessScript().Ext(SF1).Ext(SF2).Ext(SF3), false, "CQ|TU"},
        // Ins queued sends entry 15 even for a duplicate (Ins itself would send "@ " + entry 8).
        {"Ins for a duplicate", HarnessScript().Keys("QQ2XYZ").Ext(SF1).Ext(SIns), false, "CQ|STN NR"},
        {"Ins itself for a duplicate", HarnessScript().Keys("QQ2XYZ").Ext(SIns), false, "QQ2XYZ BFR"},
        {"backslash", HarnessScript().Ext(SF1).Key('|'), false, "CQ|?"},
    };
    for (auto& c : cases) {
        HarnessResult r = Operate(c.keys, c.drav);
        ASSERT_EQ(r.end, EndOutOfKeys) << c.name << r.err;
        EXPECT_EQ(KeyerMorse(r.port, 40), c.keyed) << c.name;
    }
}

TEST(KeyerSenders, MinusQueuedWhileAMessageIsKeyedLogsAsPlusDoes) {
    // "-" or "_" typed during a message: entry 12 after it, then the QSO is logged when the line is
    // complete and the call plausible, exactly as "+" and "=" do; an implausible call shows "CALL?".
    const struct {
        const char* name;
        HarnessScript keys;
        const char* call;
        bool logged;
    } cases[] = {
        {"minus", HarnessScript().Keys("QQ2ABC").Key(KTab).Keys("59").Ext(SF1).Key('-'), "QQ2ABC", true},
        {"underscore", HarnessScript().Keys("QQ2ABC").Key(KTab).Keys("59").Ext(SF1).Key('_'), "QQ2ABC", true},
        {"plus", HarnessScript().Keys("QQ2ABC").Key(KTab).Keys("59").Ext(SF1).Key('+'), "QQ2ABC", true},
        {"minus, implausible call", HarnessScript().Keys("QQABC").Key(KTab).Keys("59").Ext(SF1).Key('-'), "QQABC", false},
        {"minus, no number", HarnessScript().Keys("QQ2ABC").Ext(SF1).Key('-'), "QQ2ABC", false},
    };
    for (auto& c : cases) {
        HarnessResult r = Operate(c.keys);
        ASSERT_EQ(r.end, EndOutOfKeys) << c.name << r.err;
        bool plus = strcmp(c.name, "plus") == 0;
        EXPECT_EQ(KeyerMorse(r.port, 40), plus ? "CQ|TU E" : "CQ|TU N") << c.name;
        EXPECT_EQ(r.File("QQ1ABC.all").find(c.call) != std::string::npos, c.logged) << c.name;
        if (strcmp(c.name, "minus, implausible call") == 0) {
            EXPECT_EQ(r.screen.Text(46, 21, 5), "CALL?") << c.name;
        }
    }
}

TEST(KeyerSenders, EnterOnAnEmptyLineStartsTheSendCountAgain) {
    // DRAV: Enter on an empty search line sends entry 4 ("DE" would count 1) and leaves the count at 0,
    // so the first Enter on the complete line sends entry 4 again, and its "DE" logs the QSO at once.
    HarnessScript s;
    s.Key(KEnter).Idle(2000).Keys("QQ2ABC").Key(KTab).Keys("25").Key(KEnter).Idle(2000);
    HarnessResult r = Operate(s, true);
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    EXPECT_EQ(KeyerMorse(r.port, 40), "DE|DE");
    EXPECT_NE(r.File("QQ1ABC.all").find("QQ2ABC"), std::string::npos);
}

TEST(KeyerSenders, TheQueuedLeadingSpaceKeysAWordSpace) {
    HarnessResult r = Operate(HarnessScript().Ext(SF9).Ext(SF9));
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    // K, then " K": the key-up of the second message lasts the lead time and a word space.
    EXPECT_EQ(KeyerTimeline(r.port), "u25 d120 u40 d40 u40 d120 u120 i0 u145 d120 u40 d40 u40 d120 u120 i");
}

/* ------------------------------------------------------ CQ auto-sender */

TEST(KeyerSenders, TheAutoSenderRepeatsWithItsPauseUntilALetter) {
    HarnessResult r = Operate(HarnessScript().Ext(SF10).Snap().Idle(3000).Key('q'));
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    std::string keyed = KeyerMorse(r.port, 40);
    EXPECT_EQ(keyed, "E|E|E");
    // Between two repetitions the port is idle for exactly forty waits of 28 ms.
    std::vector<double> pauses = SpansAt(r.port, 0);
    ASSERT_EQ(pauses.size(), 3u);  // the first is the idle before F10
    EXPECT_EQ(pauses[1], 1120.0);
    EXPECT_EQ(pauses[2], 1120.0);
    // The letter stopped it and went into the call-sign field; the F10 label was lit meanwhile.
    EXPECT_EQ(r.screen.Text(21, 21, 2), "Q ");
    ASSERT_EQ(r.snaps.size(), 1u);
    EXPECT_EQ(r.snaps[0].Text(59, 24, 4), "AUTO");
    EXPECT_EQ(r.snaps[0].Attr(59, 24), 0x0F);
    EXPECT_EQ(r.screen.Attr(59, 24), 0x03);
}

TEST(KeyerSenders, TheAutoSenderGoesOnThroughFunctionKeysAndDropsThem) {
    // F5 during the first message does not stop it, and the next repetition drops the request.
    HarnessResult r = Operate(HarnessScript().Ext(SF10).Ext(SF5).Idle(2000).Key(KEsc));
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    EXPECT_EQ(KeyerMorse(r.port, 40), "E|E");
}

TEST(KeyerSenders, TheAutoSenderPauseTakesHalfBaudAndSpeedSteps) {
    HarnessResult r = Operate(HarnessScript().Ext(SF10).Idle(500).Key('*').Idle(1300).Ext(SUp).Idle(1300).Key(KEsc));
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    // Full unit, then two thirds of 40, then two thirds of 37.
    EXPECT_EQ(SpansAt(r.port, 3), (std::vector<double>{40, 26, 24}));
}

/* ---------------------------------------------------- keyboard sender */

TEST(KeyerSenders, TheKeyboardSenderKeysTypedCharactersAtOnce) {
    // A lower-case letter keys the capital; "[" keys nothing and waits 2 x unit - 10 ms; a space 3 units.
    // Every key, typed ahead or not, is taken after the 10 ms wait: 10, then 37 + 70, 10 + 70, 10 + 120, 10.
    HarnessResult r = Operate(HarnessScript().Ext(SAltK).Snap().Keys("e[ ").Key(KEsc).Snap());
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    EXPECT_EQ(KeyerTimeline(r.port), "u10 d35 u327 i");
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_EQ(r.snaps[0].Text(58, 22, 16), "KeyBoard sender:");
    EXPECT_EQ(r.snaps[0].Attr(58, 22), 0x0C);
    EXPECT_EQ(r.snaps[1].Text(58, 22, 16), "FuncKeys sender:");
    EXPECT_EQ(r.snaps[1].Attr(58, 22), 0x03);
}

TEST(KeyerSenders, TheKeyboardSenderHoldsTheTransmitterAcrossItsMessages) {
    // The sender keys the transmitter (key-up) when it opens and holds it until it closes: Enter's
    // "DE $" and F9's message end on key-up, so the E typed between keys only DTR, with RTS up all along.
    // (Keys typed while a message is keyed go to the entry line, so each key here waits for the message.)
    HarnessResult r = Operate(HarnessScript().Ext(SAltK).Key(KEnter).Idle(10000).Keys("E").Ext(SF9).Idle(2000).Ext(SAltK));
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    EXPECT_EQ(KeyerWrites(r.port, 0), 2);  // the port screen and the close
    std::vector<KeyerSpan> spans = KeyerSpans(r.port);
    std::string values;
    for (auto& sp : spans) values += sp.value == 0 ? 'i' : sp.value == 2 ? 'u' : sp.value == 3 ? 'd' : '?';
    // idle, the sender open, DE QQ1ABC (27 elements), E, K (3 elements), idle
    std::string expected = "iu";
    for (int i = 0; i < 27 + 1 + 3; i++) expected += "du";
    expected += "i";
    EXPECT_EQ(values, expected);
}

TEST(KeyerSenders, ALetterAfterAnIdleWriteLeadsWithRtsAlone) {
    // The transmitter written idle (here by the end of a message outside the sender): the next typed
    // letter first raises RTS alone and waits the 25 ms lead before DTR.
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        KeyerScreen(2);
        SendMessage("E");
        KeyChar('E');
        Keying.senderOpen = true;  // as inside the sender: the transmitter stays on after a character
        KeyChar('E');
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(KeyerTimeline(r.port), "u25 d40 u120 i0 u25 d35 u107 d35 u");
}

TEST(KeyerSenders, LettersTypedAheadInTheKeyboardSenderWaitTheirTenMilliseconds) {
    // At unit 45 an E keys 40 ms on, then 42 + 80 ms; the next E, already typed, still waits the
    // 10 ms of the key wait: 132 ms between the two elements.
    HarnessResult r = HarnessRun(HarnessScript().Keys("EE").Key(KEsc), [] {
        KeyerScreen(2, 14);
        KeyboardSender();
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(KeyerTimeline(r.port), "u10 d40 u132 d40 u132 i");
}

TEST(KeyerSenders, PlusLogsFromTheKeyboardSenderWithoutTheCallCheck) {
    const struct {
        const char* name;
        HarnessScript keys;
        bool logged;
    } cases[] = {
        {"keyboard sender", HarnessScript().Keys("QQABC").Key(KTab).Keys("59").Ext(SAltK).Key('+'), true},
        {"operating screen", HarnessScript().Keys("QQABC").Key(KTab).Keys("59").Key('+'), false},
    };
    for (auto& c : cases) {
        HarnessResult r = Operate(c.keys);
        ASSERT_EQ(r.end, EndOutOfKeys) << c.name << r.err;
        EXPECT_EQ(r.File("QQ1ABC.all").find("QQABC") != std::string::npos, c.logged) << c.name;
        EXPECT_EQ(KeyerMorse(r.port, 40), "TU E") << c.name;
        if (!c.logged) EXPECT_EQ(r.screen.Text(46, 21, 5), "CALL?") << c.name;
        else EXPECT_EQ(r.screen.Text(58, 22, 16), "FuncKeys sender:") << c.name;
    }
}

TEST(KeyerSenders, TheKeyboardSenderHelp) {
    HarnessScript s;
    s.Ext(SAltK).Ext(SAltH).Snap().Ext(SPgDn).Snap().Ext(SPgDn).Snap().Ext(SPgDn).Snap();
    s.Ext(SPgUp).Snap().Ext(SAltH).Snap().Key(KEsc);
    HarnessResult r = Operate(s);
    ASSERT_EQ(r.end, EndOutOfKeys) << r.err;
    ASSERT_EQ(r.snaps.size(), 6u);
    std::string caption = std::string(" PgUp ") + '\x18' + "        PgDwn " + '\x19';
    EXPECT_EQ(r.snaps[0].Text(58, 1, 22), caption);
    EXPECT_EQ(r.snaps[0].Attr(58, 1), 0x0E);
    auto panel = [](const HarnessScreen& sc) {
        std::string text;
        for (int row = 2; row <= 18; row++) text += sc.Text(58, row, 23) + "\n";
        return text;
    };
    EXPECT_NE(panel(r.snaps[1]), panel(r.snaps[0]));  // 14 lines on: help lines 15-31
    EXPECT_EQ(r.snaps[1].Text(58, 2, 23), " Alt+Y Delete  last    ");
    EXPECT_EQ(r.snaps[1].Text(58, 18, 23), " Ctrl+Enter Logging QSO");  // fills its row without scrolling
    EXPECT_NE(panel(r.snaps[2]), panel(r.snaps[1]));  // 14 more: lines 29-45
    EXPECT_EQ(r.snaps[2].Text(58, 2, 23), " Ctrl+Ins  DRAV/PELK   ");
    EXPECT_EQ(panel(r.snaps[3]), panel(r.snaps[2]));  // no further
    EXPECT_EQ(panel(r.snaps[4]), panel(r.snaps[1]));  // back 14
    EXPECT_EQ(r.snaps[5].Text(58, 1, 23), std::string(23, ' '));
    EXPECT_EQ(r.snaps[5].Attr(58, 1), 0x01);
}

TEST(KeyerSenders, QuittingFromTheKeyboardSenderReleasesThePort) {
    HarnessResult r = Operate(HarnessScript().Ext(SAltK).Keys("E").Ext(SAltQ).Key('Y').Key('N'));
    ASSERT_EQ(r.end, EndExited) << r.err;
    ASSERT_FALSE(r.port.empty());
    EXPECT_EQ(r.port.back().value, -1);
    EXPECT_EQ(r.speaker.back().value, 0);
}

/* --------------------------------------------------------- speed entry */

TEST(KeyerSenders, TheSpeedEntry) {
    // The entry starts with the label of index 13, "24", and the cursor on its first digit.
    const struct {
        const char* name;
        HarnessScript keys;
        int index;
    } cases[] = {
        {"35 gives 34", HarnessScript().Key(KEsc).Keys("35").Key(KEnter), 8},
        {"50 gives 48", HarnessScript().Key(KEsc).Keys("50").Key(KEnter), 1},
        {"4 gives 6", HarnessScript().Key(KEsc).Keys("4").Key(KEnter), 22},
        {"7 gives 6", HarnessScript().Key(KEsc).Keys("7").Key(KEnter), 22},
        {"an empty entry keeps the speed", HarnessScript().Key(KEsc).Key(KEnter), 13},
        {"a digit goes in at the cursor", HarnessScript().Keys("3").Key(KEnter), 9},
        {"a third digit drops off", HarnessScript().Ext(SEnd).Keys("8").Key(KEnter), 13},
        {"backspace at the end", HarnessScript().Ext(SRight).Ext(SRight).Key(KBackspace).Key(KEnter), 22},
        {"Del at the cursor", HarnessScript().Ext(SDel).Key(KEnter), 22},
        {"Home", HarnessScript().Ext(SEnd).Ext(SHome).Keys("4").Key(KEnter), 4},
        {"Alt+S takes the entry at once", HarnessScript().Key(KEsc).Keys("30").Ext(SAltS), 10},
    };
    for (auto& c : cases) {
        HarnessResult r = HarnessRun(c.keys, [] {
            KeyerScreen(2);
            EditSpeed();
            fprintf(stderr, "%d %d", Station.speedIndex, Keying.unitMs);
        });
        ASSERT_EQ(r.end, EndReturned) << c.name << r.err;
        EXPECT_EQ(r.err, std::to_string(c.index) + " " + std::to_string(SpeedTable[c.index].unitMs)) << c.name;
        char label[8];
        snprintf(label, sizeof label, "%3s", SpeedTable[c.index].label);
        EXPECT_EQ(r.screen.Text(74, 22, 3), label) << c.name;
        EXPECT_EQ(r.screen.Attr(75, 22), 0x03) << c.name;
    }
}

TEST(KeyerSenders, TheSpeedEntryBox) {
    HarnessResult r = HarnessRun(HarnessScript().Snap().Key(KEsc).Keys("3").Snap().Key(KEnter), [] {
        KeyerScreen(2);
        EditSpeed();
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_EQ(r.snaps[0].Text(74, 22, 4), " 24 ");
    EXPECT_EQ(r.snaps[0].Attr(74, 22), 0x70);
    EXPECT_EQ(r.snaps[0].cursorCol, 75);
    EXPECT_EQ(r.snaps[1].Text(74, 22, 4), " 3  ");
    EXPECT_EQ(r.snaps[1].cursorCol, 76);
}

/* -------------------------------------------------- zero character */

TEST(KeyerSenders, TheZeroCharacterEntry) {
    const struct {
        const char* name;
        HarnessScript keys;
        char zero;
    } cases[] = {
        {"O then Esc keeps O", HarnessScript().Keys("o").Key(KEsc), 'O'},
        {"the last choice before Enter", HarnessScript().Keys("t0").Key(KEnter), '0'},
        {"other keys change nothing", HarnessScript().Keys("x1").Key(KEnter), 'T'},
        // Extended keys are read whole: End (scan 79, "O") and Alt+B (scan 48, "0") choose nothing.
        {"extended keys", HarnessScript().Ext(SEnd).Ext(48).Key(KEnter), 'T'},
    };
    for (auto& c : cases) {
        HarnessResult r = HarnessRun(c.keys, [] {
            KeyerScreen(2);
            EditZeroChar();
            fprintf(stderr, "%c", Keyer.zeroChar);
        });
        ASSERT_EQ(r.end, EndReturned) << c.name << r.err;
        EXPECT_EQ(r.err, std::string(1, c.zero)) << c.name;
        EXPECT_EQ(r.screen.Text(58, 21, 23), std::string(23, ' ')) << c.name;
        EXPECT_EQ(r.screen.Attr(58, 21), 0x03) << c.name;
    }
}

TEST(KeyerSenders, TheZeroCharacterEntryScreen) {
    HarnessResult r = HarnessRun(HarnessScript().Keys("o").Snap().Key(KEnter), [] {
        KeyerScreen(2);
        Keyer.halfBaud = true;
        EditZeroChar();
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    ASSERT_EQ(r.snaps.size(), 1u);
    EXPECT_EQ(r.snaps[0].Text(58, 21, 23), "Send \"0\" as \"O\" (+Esc) ");
    EXPECT_EQ(r.snaps[0].Attr(58, 21), 0x70);
    EXPECT_EQ(r.snaps[0].cursorCol, 71);
    EXPECT_EQ(r.screen.Text(58, 21, 23), "Half-baud sending      ");
}
