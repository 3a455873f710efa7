// The Morse keying engine on the virtual clock: element lengths, speeds and marks, the port values,
// the keys read while a text is keyed, Esc, and the port put back.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "keylog/core/entry.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/state.h"
#include "keylog/core/worked.h"
#include "keylog/keyer/engine.h"
#include "keylog/keyer/keyer.h"
#include "platform/clock.h"
#include "platform/headless/headless.h"
#include "platform/keys.h"
#include "platform/port.h"
#include "tests/keylog/keyer_support.h"

namespace {

// The case being run in the child (set before the fork).
struct TextCase {
    const char* name;
    const char* text;
    int speedIndex;
    bool halfBaud;
    const char* ownCall;
    const char* timeline;  // from the key-up at the start of the message on
    int indexAfter;
};
TextCase Current;

}  // namespace

TEST(KeyerEngine, ElementLengthsSpeedsAndMarks) {
    // At index 13 the unit is 40 ms: a dot 1 unit, a dash 3, 1 unit between elements, 3 after a
    // character, 3 more for a word space; the message starts with 25 ms of key-up and ends idle.
    const TextCase cases[] = {
        {"dot", "E", 13, false, "", "u25 d40 u120 i", 13},
        {"dash", "T", 13, false, "", "u25 d120 u120 i", 13},
        {"letter A", "A", 13, false, "", "u25 d40 u40 d120 u120 i", 13},
        {"word space", "E E", 13, false, "", "u25 d40 u240 d40 u120 i", 13},
        {"fastest", "E", 1, false, "", "u25 d20 u60 i", 1},
        {"slowest", "E", 22, false, "", "u25 d160 u480 i", 22},
        {"a character outside the keyed range is skipped", "E,E", 13, false, "", "u25 d40 u120 d40 u120 i", 13},
        {"one without a pattern gives its character space", "E;E", 13, false, "", "u25 d40 u200 d40 u120 i", 13},
        {"half-baud", "E", 13, true, "", "u25 d26 u78 i", 13},
        // Under half-baud the own call after "$" goes at the full unit up to the next space.
        {"half-baud and the own call", "E $ E", 13, true, "T", "u25 d26 u156 d120 u240 d26 u78 i", 13},
        {"plus: five steps faster for the text only", "+E", 3, false, "", "u25 d20 u60 i", 3},
        {"plus clamps at the fastest", "+E", 4, false, "", "u25 d20 u60 i", 4},
        {"minus: five steps slower", "-E", 17, false, "", "u25 d160 u480 i", 17},
        {"minus does nothing from index 18 on", "-E", 18, false, "", "u25 d68 u204 i", 18},
        {"a speed mark ends half-baud", "+E", 13, true, "", "u25 d28 u84 i", 13},
        {"marks only: key-up, the lead time, idle", "+-", 13, false, "", "u25 i", 13},
    };
    for (const TextCase& c : cases) {
        Current = c;
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            KeyerScreen(2, Current.speedIndex);
            Keyer.halfBaud = Current.halfBaud;
            snprintf(Station.ownCall, sizeof Station.ownCall, "%s", Current.ownCall);
            SendMessage(Current.text);
            fprintf(stderr, "%d", Station.speedIndex);
        });
        ASSERT_EQ(r.end, EndReturned) << c.name << r.err;
        EXPECT_EQ(KeyerTimeline(r.port), c.timeline) << c.name;
        EXPECT_EQ(r.err, std::to_string(c.indexAfter)) << c.name;
    }
}

TEST(KeyerEngine, TheSidetoneFollowsTheKey) {
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        KeyerScreen(2);
        SendMessage("A");
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    std::vector<uint64_t> down, on;
    for (auto& m : r.port)
        if (m.value == 3) down.push_back(m.us);
    for (size_t i = 0; i < r.speaker.size(); i++)
        if (r.speaker[i].value == 588) on.push_back(r.speaker[i].us);
    EXPECT_EQ(on, down);
    ASSERT_FALSE(r.speaker.empty());
    EXPECT_EQ(r.speaker.back().value, 0);
    EXPECT_EQ(r.speaker.back().us, r.port.back().us);  // the tone is off when the port goes idle
}

TEST(KeyerEngine, TheSidetoneStreamRunsOnlyFromTheLeadToTheEndOfAMessage) {
    // The sound device is readied when CW operation begins; each message starts the stream with its
    // key-up (the 25 ms lead before the first element) and ends it with its idle value; the keyboard
    // sender streams only around its characters. With the sound off nothing is streamed.
    for (bool sound : {true, false}) {
        static bool soundOn;
        soundOn = sound;
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            KeylogOperatingScreen(1, 1);
            Keyer.soundOn = soundOn;
            StartKeyer(2);
            SendMessage("E");
            ClockWait(1000);
            KeyChar('E');
            std::string steps;
            for (auto& m : Headless.sound) steps += std::to_string(m.value) + "@" + std::to_string(m.us / 1000) + " ";
            fprintf(stderr, "%s", steps.c_str());
        });
        ASSERT_EQ(r.end, EndReturned) << r.err;
        // Ready at 0; the message from 0 (its first element at 25) to 185; the character at 1185 (it
        // leads again: the message ended idle) until its element has ended.
        EXPECT_EQ(r.err, sound ? "0@0 1@0 2@185 1@1185 2@1282 " : "0@0 2@185 2@1282 ") << sound;
        if (sound) {
            ASSERT_EQ(r.speaker.size(), 5u);  // on, off, the message's end, and the character
            EXPECT_EQ(r.speaker[0].us, 25000u);  // edges at the times of the key, not of the calls
            EXPECT_EQ(r.speaker[1].us, 65000u);
        }
    }
}

TEST(KeyerEngine, AWholeMessageKeepsItsTimingExactly) {
    // Every span is a whole number of units, so the message reads back letter for letter, and its
    // length is the sum of its units: nothing is lost between the waits.
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        KeyerScreen(2, 1);
        SendMessage("CQ CQ DE QQ1ABC/P 599 ? \"K\"");
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(KeyerMorse(r.port, 20), "CQ CQ DE QQ1ABC/P 599 ? \"K\"");
    // The 25 ms lead, then the text's units of 20 ms.
    uint64_t units = (uint64_t)KeyerUnitsOf("CQ CQ DE QQ1ABC/P 599 ? \"K\"");
    EXPECT_EQ(r.port.back().us - r.port[1].us, 25000u + units * 20000u);
}

TEST(KeyerEngine, TheSoundFlagAndTheNonePort) {
    const struct {
        int choice;
        bool sound;
        size_t portWrites;
        size_t tones;
    } cases[] = {
        {1, true, 0, 1},   // " NONE": only the sidetone
        {2, false, 5, 0},  // idle at the open, key-up, key-down, key-up, idle; no tone
    };
    for (auto& c : cases) {
        static int choice;
        static bool sound;
        choice = c.choice;
        sound = c.sound;
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            KeyerScreen(choice);
            Keyer.soundOn = sound;
            SendMessage("E");
        });
        ASSERT_EQ(r.end, EndReturned) << r.err;
        EXPECT_EQ(r.port.size(), c.portWrites) << c.choice;
        int tones = 0;
        for (auto& m : r.speaker) tones += m.value == 588;
        EXPECT_EQ((size_t)tones, c.tones) << c.choice;
    }
}

TEST(KeyerEngine, ThePortValuesOfEachChoice) {
    const struct {
        int choice;
        int kind, index;
        int idle, up, down;
    } cases[] = {
        {2, PortCom, 1, 0, 2, 3}, {3, PortCom, 2, 0, 2, 3}, {5, PortCom, 4, 0, 2, 3},
        {6, PortLpt, 1, 8, 13, 5}, {7, PortLpt, 2, 8, 13, 5},
    };
    for (auto& c : cases) {
        static int choice;
        choice = c.choice;
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            KeyerScreen(choice);
            SendMessage("I");
        });
        ASSERT_EQ(r.end, EndReturned) << r.err;
        EXPECT_EQ(r.portKind, c.kind) << c.choice;
        EXPECT_EQ(r.portIndex, c.index) << c.choice;
        std::vector<int> values;
        for (auto& m : r.port) values.push_back(m.value);
        // The idle value at the end of the port screen, then a message of two dots.
        std::vector<int> want = {c.idle, c.up, c.down, c.up, c.down, c.up, c.idle};
        EXPECT_EQ(values, want) << c.choice;
    }
    // An LPT register keeps its upper four bits as found.
    uint8_t idle, up, down;
    ComputeKeyingValues(PortLpt, 0xCC, &idle, &up, &down);
    EXPECT_EQ(idle, 0xC8);
    EXPECT_EQ(up, 0xCD);
    EXPECT_EQ(down, 0xC5);
    ComputeKeyingValues(PortCom, 0xCC, &idle, &up, &down);
    EXPECT_EQ(idle, 0);
    EXPECT_EQ(up, 2);
    EXPECT_EQ(down, 3);
}

TEST(KeyerEngine, KeyCharUsesTheFixedCorrections) {
    // At unit 40: E is 35 ms on and 37 off, then 70; "[" has no pattern and only waits 70; T is 115 on.
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        KeyerScreen(2);
        WriteKeyUp();
        KeyChar('E');
        KeyChar('[');
        KeyChar('T');
        KeyChar(200);
        WriteIdle();
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(KeyerTimeline(r.port), "u0 d35 u177 d115 u177 i");
}

TEST(KeyerEngine, TheStationCallMark) {
    const struct {
        const char* name;
        const char* call;
        const char* lastCall;
        HarnessScript keys;
        const char* keyed;
    } cases[] = {
        {"the call-sign field", "QQ2XYZ", "QQ3DEF", HarnessScript(), "QQ2XYZ K"},
        {"the last call when the field is empty", "", "QQ3DEF", HarnessScript(), "QQ3DEF K"},
        {"nothing when both are empty", "", "", HarnessScript(), "K"},
        // The field is read again for every character: a letter typed while the call is keyed is keyed too.
        {"the field as it is edited", "QQ2", "", HarnessScript().Keys("X"), "QQ2X K"},
    };
    for (auto& c : cases) {
        static const char *call, *lastCall;
        call = c.call;
        lastCall = c.lastCall;
        HarnessResult r = HarnessRun(c.keys, [] {
            KeyerScreen(2);
            snprintf(Entry.call, sizeof Entry.call, "%s", call);
            Entry.cursor = (int)strlen(call) + 1;
            snprintf(Station.lastCall, sizeof Station.lastCall, "%s", lastCall);
            SendMessage("@ K");
        });
        ASSERT_EQ(r.end, EndReturned) << c.name << r.err;
        EXPECT_EQ(KeyerMorse(r.port, 40), c.keyed) << c.name;
    }
}

TEST(KeyerEngine, TheStationCallGoesAtTheFullUnitUnderHalfBaud) {
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        KeyerScreen(2);
        Keyer.halfBaud = true;
        snprintf(Entry.call, sizeof Entry.call, "E");
        SendMessage("E@");
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    // E at 26 ms; the call's E at 40 ms, its character space, then one more unit.
    EXPECT_EQ(KeyerTimeline(r.port), "u25 d26 u78 d40 u160 i");
}

TEST(KeyerEngine, EscEndsTheKeyingAfterTheCharacterInHand) {
    // The first keys are read after the first unit of the first element (25 + 40 ms); an idle step
    // starts there. Esc lets the character in hand finish (a dash cut short would key another
    // letter) with its character space of three units, and the port goes idle after that. A word
    // space reads no key: Esc typed in it is read in the next character, which is keyed whole.
    const struct {
        const char* name;
        const char* text;
        HarnessScript keys;
        const char* timeline;
    } cases[] = {
        {"in a dash", "0", HarnessScript().Key(KEsc), "u25 d120 u40 d120 u40 d120 u40 d120 u40 d120 u120 i"},
        {"in the gap after an element", "AB", HarnessScript().Idle(10).Key(KEsc), "u25 d40 u40 d120 u120 i"},
        {"in a word space", "E E", HarnessScript().Idle(170).Key(KEsc), "u25 d40 u240 d40 u120 i"},
        {"in a later character", "E 00", HarnessScript().Idle(300).Key(KEsc),
         "u25 d40 u240 d120 u40 d120 u40 d120 u40 d120 u40 d120 u120 i"},
    };
    for (auto& c : cases) {
        static const char* text;
        text = c.text;
        HarnessResult r = HarnessRun(c.keys, [] {
            KeyerScreen(2);
            SendMessage(text);
            fprintf(stderr, "%d", Keyer.stopSending);
        });
        ASSERT_EQ(r.end, EndReturned) << c.name << r.err;
        EXPECT_EQ(KeyerTimeline(r.port), c.timeline) << c.name;
        EXPECT_EQ(r.err, "1") << c.name;
        ASSERT_FALSE(r.speaker.empty());
        EXPECT_EQ(r.speaker.back().value, 0) << c.name;
    }
}

TEST(KeyerEngine, KeysTypedWhileSendingReachTheEntryLine) {
    // The call and the number are typed while a message is keyed; F2 and F3 queue, the later one stays.
    HarnessScript s;
    s.Keys("qq2xyz").Key(KTab).Keys("59").Ext(SF2).Ext(SF3).Key(KTab).Ext(SHome).Ext(SDel);
    HarnessResult r = HarnessRun(s, [] {
        KeyerScreen(2);
        SendMessage("CQ TEST");
        fprintf(stderr, "%s|%s|%d|%d|%d", Entry.call, Entry.rcvd, Entry.active, Entry.cursor, Keyer.queued);
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(KeyerMorse(r.port, 40), "CQ TEST");  // the message is keyed whole meanwhile
    EXPECT_EQ(r.err, "Q2XYZ|59|1|1|3");
    EXPECT_EQ(r.screen.Text(21, 21, 6), "Q2XYZ ");
    EXPECT_EQ(r.screen.Text(40, 21, 3), "59 ");
}

TEST(KeyerEngine, KeysTypedInTheLastWordSpaceAreLeftForTheEntryLine) {
    // An Esc typed in the word space that ends "E " (185-305 ms), or in the unit after the call sign of
    // "@" (185-225 ms), is not read while sending: the entry line gets it as an ordinary key (so Esc
    // clears the call, and a Del there is followed by the check of the shortened call).
    const struct {
        const char* text;
        const char* timeline;
    } cases[] = {{"E ", "u25 d40 u240 i"}, {"@", "u25 d40 u160 i"}};
    for (auto& c : cases) {
        static const char* message;
        message = c.text;
        // The script's idle time counts from the first look at the keyboard, after 65 ms.
        HarnessResult r = HarnessRun(HarnessScript().Idle(150).Key(KEsc), [] {
            KeyerScreen(2);
            snprintf(Entry.call, sizeof Entry.call, "E");
            SendMessage(message);
            fprintf(stderr, "%d|%d", Keyer.stopSending, KeyPressed() ? KeyRead() : -1);
        });
        ASSERT_EQ(r.end, EndReturned) << r.err;
        EXPECT_EQ(KeyerTimeline(r.port), c.timeline) << c.text;
        EXPECT_EQ(r.err, "0|27") << c.text;
    }
}

TEST(KeyerEngine, DelInTheCallFieldChecksTheCallAfterTheCharacter) {
    HarnessResult r = HarnessRun(HarnessScript().Ext(SDel), [] {
        KeyerScreen(2);
        char key[9];
        int pos;
        WorkedKey("QQ2XYZ", key);
        FindWorked(key, &pos);
        InsertWorked(key, pos);
        Worked.entries[pos].text[8] = '1';  // worked on band 1 in this tour
        snprintf(Entry.call, sizeof Entry.call, "QQ2XYZZ");
        Entry.cursor = 7;
        SendMessage("EE");
        fprintf(stderr, "%s %d", Entry.call, Entry.dupe);
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "QQ2XYZ 1");
}

TEST(KeyerEngine, ASpeedStepWhileSendingTakesEffectAtTheNextWaitAndStays) {
    const struct {
        const char* name;
        const char* text;
        int scan;
        const char* timeline;
        const char* after;  // speed index and unit after the text
        const char* label;
    } cases[] = {
        {"faster", "EE", SUp, "u25 d40 u111 d37 u111 i", "12 37", " 26"},
        {"slower", "EE", SDown, "u25 d40 u135 d45 u135 i", "14 45", " 22"},
        // A step inside a faster text goes on from the text's speed; after the text the mark's speed
        // ends and the step stays: one faster than before the text.
        {"faster inside a plus text", "+EE", SUp, "u25 d28 u78 d26 u78 i", "12 37", " 26"},
    };
    for (auto& c : cases) {
        static const char* text;
        text = c.text;
        HarnessResult r = HarnessRun(HarnessScript().Ext(c.scan), [] {
            KeyerScreen(2);
            SendMessage(text);
            fprintf(stderr, "%d %d", Station.speedIndex, Keying.unitMs);
        });
        ASSERT_EQ(r.end, EndReturned) << c.name << r.err;
        EXPECT_EQ(KeyerTimeline(r.port), c.timeline) << c.name;
        EXPECT_EQ(r.err, c.after) << c.name;
        EXPECT_EQ(r.screen.Text(74, 22, 3), c.label) << c.name;
    }
}

TEST(KeyerEngine, StepSpeedStopsAtTheEndsOfTheTable) {
    const struct {
        int index, direction, indexAfter;
        const char* label;
    } cases[] = {
        {1, 1, 1, " 48"}, {22, 2, 22, "  6"}, {13, 1, 12, " 26"}, {13, 2, 14, " 22"}, {20, 0, 20, " 10"},
    };
    for (auto& c : cases) {
        static int index, direction;
        index = c.index;
        direction = c.direction;
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            KeyerScreen(2, index);
            StepSpeed(direction);
            fprintf(stderr, "%d %d", Station.speedIndex, Keying.unitMs);
        });
        ASSERT_EQ(r.end, EndReturned) << r.err;
        EXPECT_EQ(r.err, std::to_string(c.indexAfter) + " " + std::to_string(SpeedTable[c.indexAfter].unitMs));
        EXPECT_EQ(r.screen.Text(74, 22, 7), std::string(c.label) + " WpM") << c.index;
        EXPECT_EQ(r.screen.Attr(74, 22), 0x03);
    }
}

TEST(KeyerEngine, TheOperatingScreenShowsTheSpeedLabel) {
    for (int index : {1, 13, 21, 22}) {
        static int shown;
        shown = index;
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            Station.speedIndex = shown;
            KeylogOperatingScreen(1, 1);
        });
        char want[32];
        snprintf(want, sizeof want, "FuncKeys sender: %2s WpM", SpeedTable[index].label);
        EXPECT_EQ(r.screen.Text(58, 22, 23), want) << index;
    }
}

TEST(KeyerEngine, TheMarksOfTheMessages) {
    const struct {
        const char* name;
        const char* text;
        char zero;
        const char* call;  // the call-sign field (the sent number of the QSO in hand is used when it is filled)
        const char* keyed;
    } cases[] = {
        {"own call", "DE $", 'T', "", "DE QQ1ABC"},
        {"own call twice", "$ $", 'T', "", "QQ1ABC QQ1ABC"},
        {"number with T", "#", 'T', "Q", "1TT5"},
        {"number with O", "#", 'O', "Q", "1OO5"},
        {"number with 0", "#", '0', "Q", "1005"},
        {"last sent when the line is empty", "#", '0', "", "1004"},
    };
    for (auto& c : cases) {
        static char zero;
        static const char *text, *call;
        zero = c.zero;
        text = c.text;
        call = c.call;
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            KeyerScreen(2);
            Keyer.zeroChar = zero;
            snprintf(Texts.sentText, sizeof Texts.sentText, "1005");
            snprintf(Station.lastSent, sizeof Station.lastSent, "1004");
            snprintf(Entry.call, sizeof Entry.call, "%s", call);
            SendMessage(text);
        });
        ASSERT_EQ(r.end, EndReturned) << c.name << r.err;
        EXPECT_EQ(KeyerMorse(r.port, 40), c.keyed) << c.name;
    }
}

TEST(KeyerEngine, APortThatCannotBeOpenedIsToldAndLeavesTheSidetone) {
    HarnessOptions o;
    o.portWorks = false;
    HarnessResult r = HarnessRun(HarnessScript().Snap().Key(' '), [] {
        KeyerScreen(3);
        SendMessage("E");
        fprintf(stderr, "%d", KeyingPort.kind);
    }, o);
    ASSERT_EQ(r.end, EndReturned) << r.err;
    ASSERT_EQ(r.snaps.size(), 1u);
    EXPECT_EQ(r.snaps[0].Text(10, 5, 38), "  KEYING PORT COM2 CANNOT BE OPENED   ");
    EXPECT_EQ(r.snaps[0].Text(10, 6, 38), "  (keying gives the sidetone only)    ");
    EXPECT_EQ(r.snaps[0].Attr(10, 5), 0x1F);
    EXPECT_EQ(r.screen.Attr(10, 5), 0x11);  // the box is blanked after the key
    EXPECT_EQ(r.err, "0");
    EXPECT_TRUE(r.port.empty());
    ASSERT_FALSE(r.speaker.empty());
    EXPECT_EQ(r.speaker[0].value, 588);

    // Alt+X there ends the program.
    r = HarnessRun(HarnessScript().Ext(SAltX), [] { KeyerScreen(6); }, o);
    EXPECT_EQ(r.end, EndExited);
    EXPECT_EQ(r.exitCode, 0);
}

TEST(KeyerEngine, StartKeyerAfterThePortScreen) {
    // The messages are read again (without a second notice when the file is missing), the port is
    // opened at its idle value and the unit follows the speed index of the settings.
    const struct {
        bool texts;
        const char* entry1;
    } cases[] = {{true, "CQ NEW"}, {false, ""}};
    for (auto& c : cases) {
        HarnessOptions o = c.texts ? WithTexts({"F1: CQ NEW"}) : HarnessOptions();
        HarnessResult r = HarnessRun(HarnessScript(), [] {
            Station.speedIndex = 1;
            StartKeyer(6);
            fprintf(stderr, "%s|%d|%d", MessageTable[1], Keying.unitMs, (int)strlen(MorseTable['Q']));
        }, o);
        ASSERT_EQ(r.end, EndReturned) << c.texts << r.err;
        EXPECT_EQ(r.err, std::string(c.entry1) + "|20|4");
        ASSERT_EQ(r.port.size(), 1u);
        EXPECT_EQ(r.port[0].value, 8);
        EXPECT_EQ(r.portKind, PortLpt);
    }
}

TEST(KeyerEngine, RestoreKeyingPortReleasesThePortAndTheTone) {
    HarnessResult r = HarnessRun(HarnessScript(), [] {
        KeyerScreen(2);
        SpeakerOn(588);
        RestoreKeyingPort();
        fprintf(stderr, "%d", PortIsOpen());
    });
    ASSERT_EQ(r.end, EndReturned) << r.err;
    EXPECT_EQ(r.err, "0");
    ASSERT_EQ(r.port.size(), 2u);
    EXPECT_EQ(r.port[1].value, -1);
    EXPECT_EQ(r.speaker.back().value, 0);
}
