// The voice keyer of SB operation against the headless sound device: which file an F-key plays, PTT
// on the keying port around it (the lead before the first sample, the release at the last), Esc, a
// new F-key, typing meanwhile, F10's repetitions, and the notices of files that cannot be played.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "keylog/core/program.h"
#include "keylog/core/state.h"
#include "keylog/keyer/engine.h"
#include "keylog/voice/voice.h"
#include "platform/headless/headless_voice.h"
#include "tests/keylog/keyer_support.h"
#include "tests/keylog/voice_support.h"

namespace {

// Message files: F1 500 ms, F3 250 ms, F10 300 ms (8 kHz mono), as a test asks for them.
HarnessOptions WithWavs(std::vector<std::pair<std::string, std::string>> files, bool works = true) {
    HarnessOptions o;
    o.files = files;
    o.portWorks = works;
    return o;
}
const std::pair<std::string, std::string> F1 = {"F1.wav", Wav(8000, 1, 4000)};
const std::pair<std::string, std::string> F3 = {"F3.wav", Wav(8000, 2, 2000)};
const std::pair<std::string, std::string> F10 = {"F10.wav", Wav(8000, 1, 2400)};

// The PTT port's choice of a run (2 = COM1, 1 = none).
int PortChoice = 2;

// keylog in SB operation with the headless sound device and the voice keyer on the PTT port.
[[noreturn]] void VoiceOperating() {
    KeylogOperatingScreen(2, 1);
    HeadlessVoiceInstall();
    StartVoiceKeyer(PortChoice);
    KeylogRunPasses();
}

}  // namespace

// F1 at 100 ms: RTS (the COM port's key-up value 2) at once, the sound 25 ms later for the file's
// 500 ms, RTS released (idle 0) at its last sample.
TEST(VoiceKeyer, F1PlaysItsFileWithPttAroundIt) {
    HarnessResult r = HarnessRun(HarnessScript().Idle(100).Ext(SF1).Idle(1000), VoiceOperating, WithWavs({F1}));
    EXPECT_EQ(MarksText(r.voice), "125:1 625:0");
    EXPECT_EQ(MarksText(r.port), "0:0 100:2 625:0");
}

// Without a port the sound starts at once (the radio's VOX keys it); nothing is written to a port.
TEST(VoiceKeyer, WithoutAPortOnlyTheSoundPlays) {
    PortChoice = 1;
    HarnessResult r = HarnessRun(HarnessScript().Idle(100).Ext(SF1).Idle(1000), VoiceOperating, WithWavs({F1}));
    PortChoice = 2;
    EXPECT_EQ(MarksText(r.voice), "100:1 600:0");
    EXPECT_EQ(MarksText(r.port), "");
}

// KEYLOG_PTT_LEAD sets the lead; a value out of range keeps the keyer's 25 ms.
TEST(VoiceKeyer, ThePttLeadIsASetting) {
    const struct {
        const char* value;
        const char* voice;
    } cases[] = {{"100", "200:1 700:0"}, {"0", "100:1 600:0"}, {"5000", "125:1 625:0"}, {"x", "125:1 625:0"}};
    for (auto& c : cases) {
        static const char* value;
        value = c.value;
        HarnessResult r = HarnessRun(HarnessScript().Idle(100).Ext(SF1).Idle(1500), [] {
            setenv("KEYLOG_PTT_LEAD", value, 1);
            VoiceOperating();
        }, WithWavs({F1}));
        EXPECT_EQ(MarksText(r.voice), c.voice) << c.value;
    }
}

// Esc during a message stops the sound and PTT at once and leaves the call field alone; Esc with
// nothing playing empties the field as always.
TEST(VoiceKeyer, EscStopsTheMessageAndOnlyThat) {
    HarnessResult r = HarnessRun(
        HarnessScript().Keys("QQ1").Idle(100).Ext(SF1).Idle(200).Key(KEsc).Idle(100).Snap().Key(KEsc).Idle(100).Snap(),
        VoiceOperating, WithWavs({F1}));
    EXPECT_EQ(MarksText(r.voice), "125:1 300:0");
    EXPECT_EQ(MarksText(r.port), "0:0 100:2 300:0");
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_EQ(r.snaps[0].Text(21, 21, 4), "QQ1 ");
    EXPECT_EQ(r.snaps[1].Text(21, 21, 4), "    ");
}

// A new F-key during a message stops it and plays the new one; PTT stays on between them.
TEST(VoiceKeyer, ANewFKeyReplacesTheMessage) {
    HarnessResult r =
        HarnessRun(HarnessScript().Idle(100).Ext(SF1).Idle(200).Ext(SF3).Idle(1000), VoiceOperating, WithWavs({F1, F3}));
    EXPECT_EQ(MarksText(r.voice), "125:1 300:0 325:3 575:0");
    EXPECT_EQ(MarksText(r.port), "0:0 100:2 575:0");
}

// Typing goes on while a message plays, and does not stop it.
TEST(VoiceKeyer, TypingGoesOnDuringAMessage) {
    HarnessResult r = HarnessRun(HarnessScript().Idle(100).Ext(SF1).Idle(100).Keys("QQ2XYZ").Key(KTab).Keys("25").Idle(1000),
                                 VoiceOperating, WithWavs({F1}));
    EXPECT_EQ(MarksText(r.voice), "125:1 625:0");
    EXPECT_EQ(r.screen.Text(21, 21, 6), "QQ2XYZ");
    EXPECT_EQ(r.screen.Text(40, 21, 2), "25");
}

// F10 without an F10.wav repeats F1.wav: PTT released after each, the next one the CQ auto-sender's
// pause (1120 ms) after the last sample; a typed letter in a pause ends it and goes to the call field.
TEST(VoiceKeyer, F10RepeatsF1WithTheAutoSendersPause) {
    HarnessResult r =
        HarnessRun(HarnessScript().Idle(100).Ext(SF10).Idle(3000).Keys("Q").Idle(3000), VoiceOperating, WithWavs({F1}));
    EXPECT_EQ(MarksText(r.voice), "125:1 625:0 1770:1 2270:0");
    EXPECT_EQ(MarksText(r.port), "0:0 100:2 625:0 1745:2 2270:0");
    EXPECT_EQ(r.screen.Text(21, 21, 2), "Q ");
}

// With an F10.wav, F10 repeats that; a letter typed during a repetition stops it there.
TEST(VoiceKeyer, F10RepeatsF10WavUntilALetterIsTyped) {
    HarnessResult r =
        HarnessRun(HarnessScript().Idle(100).Ext(SF10).Idle(1600).Keys("Q").Idle(3000), VoiceOperating, WithWavs({F1, F10}));
    EXPECT_EQ(MarksText(r.voice), "125:10 425:0 1570:10 1700:0");
    EXPECT_EQ(MarksText(r.port), "0:0 100:2 425:0 1545:2 1700:0");
}

// Any other key ends the repetitions too: the message in hand finishes, no other follows (Right is
// pressed during the first repetition, Alt+H in the pause of a second run).
TEST(VoiceKeyer, AnyKeyEndsTheRepetitions) {
    HarnessResult r = HarnessRun(HarnessScript().Idle(100).Ext(SF10).Idle(200).Ext(SRight).Idle(3000).Ext(SF10)
                                     .Idle(1000).Ext(SAltH).Idle(3000),
                                 VoiceOperating, WithWavs({F1}));
    EXPECT_EQ(MarksText(r.voice), "125:1 625:0 3325:1 3825:0");
}

// Esc in F10's pause ends the repetitions; F1-F9 are single messages.
TEST(VoiceKeyer, EscInThePauseEndsTheRepetitions) {
    HarnessResult r =
        HarnessRun(HarnessScript().Idle(100).Ext(SF10).Idle(1000).Key(KEsc).Idle(3000), VoiceOperating, WithWavs({F1}));
    EXPECT_EQ(MarksText(r.voice), "125:1 625:0");
}

// Row 23 names what plays, as the CW key bar lights the message keyed: the file while it sounds, F10's
// repetitions through their pauses too; empty once a message ends or Esc stops it.
TEST(VoiceKeyer, TheMessageThatPlaysIsShown) {
    HarnessResult r = HarnessRun(HarnessScript().Idle(100).Ext(SF3).Idle(100).Snap().Idle(400).Snap()
                                     .Ext(SF10).Idle(200).Snap().Idle(700).Snap().Key(KEsc).Idle(100).Snap(),
                                 VoiceOperating, WithWavs({F1, F3}));
    ASSERT_EQ(r.snaps.size(), 5u);
    const char* shown[] = {"F3.wav   Esc = STOP", "", "AUTO F10: F1.wav   Esc = STOP",
                           "AUTO F10: F1.wav again after the pause   Esc = STOP", ""};
    for (int i = 0; i < 5; i++) {
        std::string row = r.snaps[i].Row(23);
        EXPECT_EQ(row.substr(1, strlen(shown[i])), shown[i]) << i << ": " << row;
        EXPECT_EQ(row.find_first_not_of(' ', 1 + strlen(shown[i])), std::string::npos) << i << ": " << row;
    }
    EXPECT_EQ(r.snaps[0].Row(21).find("F3"), std::string::npos);  // the entry line keeps its own
}

// A file that cannot be played is one line on the voice line (row 24) with its name and the reason;
// nothing is sent and PTT stays released.
TEST(VoiceKeyer, AFileThatCannotBePlayedIsTold) {
    const struct {
        std::string bytes;  // "" for no file
        const char* line;
    } cases[] = {
        {"", "F2.wav: no such file"},
        {"F1:  CQ TEST\r\n", "F2.wav: not a WAV file"},
        {Wav(8000, 1, 4000, 8), "F2.wav: not a 16-bit PCM WAV file"},
        {Wav(8000, 1, 4000, 32, 3), "F2.wav: not a 16-bit PCM WAV file"},
        {Wav(96000, 1, 4000), "F2.wav: 96000 Hz (8000-48000 only)"},
        {Wav(4000, 1, 4000), "F2.wav: 4000 Hz (8000-48000 only)"},
        {Wav(8000, 3, 4000), "F2.wav: 3 channels (mono or stereo only)"},
        {Wav(8000, 1, 0), "F2.wav: holds no sound"},
    };
    for (auto& c : cases) {
        HarnessOptions o = WithWavs({F1});
        if (!c.bytes.empty()) o.files.push_back({"F2.wav", c.bytes});
        HarnessResult r = HarnessRun(HarnessScript().Idle(100).Ext(SF2).Idle(500), VoiceOperating, o);
        EXPECT_EQ(r.screen.Text(2, 24, 78).substr(0, strlen(c.line) + 1), std::string(c.line) + " ") << c.line;
        EXPECT_EQ(MarksText(r.voice), "") << c.line;
        EXPECT_EQ(MarksText(r.port), "0:0") << c.line;
    }
}

// A folder in a message file's place is no message; the next F-key clears the notice.
TEST(VoiceKeyer, AFolderIsNoMessageAndTheNextKeyClearsTheNotice) {
    HarnessResult r = HarnessRun(HarnessScript().Idle(100).Ext(SF5).Idle(100).Snap().Ext(SF1).Idle(1000), [] {
        mkdir("F5.wav", 0755);
        VoiceOperating();
    }, WithWavs({F1}));
    ASSERT_EQ(r.snaps.size(), 1u);
    EXPECT_NE(r.snaps[0].Row(24).find("F5.wav: not a regular file"), std::string::npos);
    EXPECT_EQ(r.screen.Row(24).find("F5.wav"), std::string::npos);
    EXPECT_EQ(MarksText(r.voice), "225:1 725:0");
}

// A sound device that cannot play is told; without any device the message says so at once.
TEST(VoiceKeyer, NoSoundDeviceIsTold) {
    HarnessResult r = HarnessRun(HarnessScript().Idle(100).Ext(SF1).Idle(500), [] {
        KeylogOperatingScreen(2, 1);
        HeadlessVoiceInstall();
        HeadlessVoice.works = false;
        StartVoiceKeyer(2);
        KeylogRunPasses();
    }, WithWavs({F1}));
    EXPECT_NE(r.screen.Row(24).find("F1.wav: the sound device cannot play it"), std::string::npos) << r.screen.Row(24);
    EXPECT_EQ(MarksText(r.port), "0:0");  // a device that cannot play keys nothing
    r = HarnessRun(HarnessScript().Idle(100).Ext(SF1).Idle(500), [] {
        KeylogOperatingScreen(2, 1);
        VoiceUseDriver(nullptr);
        StartVoiceKeyer(2);
        KeylogRunPasses();
    }, WithWavs({F1}));
    EXPECT_NE(r.screen.Row(24).find("F1.wav: no sound device"), std::string::npos) << r.screen.Row(24);
    EXPECT_EQ(MarksText(r.port), "0:0");
}

// CW keeps its keyer and plays no file on F1; SB writelog has no voice keyer.
TEST(VoiceKeyer, CwAndWritelogPlayNoFiles) {
    HarnessResult r = HarnessRun(HarnessScript().Ext(SF1).Idle(500), [] {
        KeyerScreen(2, 13);
        HeadlessVoiceInstall();
        KeylogRunPasses();
    }, WithTexts({"F1:  E"}, WithWavs({F1})));
    EXPECT_EQ(MarksText(r.voice), "");
    r = HarnessRun(HarnessScript().Ext(SF1).Idle(500), [] {
        KeylogOperatingScreen(4, 1);
        HeadlessVoiceInstall();
        KeylogRunPasses();
    }, WithWavs({F1}));
    EXPECT_EQ(MarksText(r.voice), "");
}

// The quit releases PTT of a message that plays before the port is put back.
TEST(VoiceKeyer, QuitDuringAMessageReleasesPtt) {
    HarnessResult r = HarnessRun(HarnessScript().Idle(100).Ext(SF1).Idle(100).Ext(SAltQ).Keys("YN"), VoiceOperating,
                                 WithWavs({F1}));
    EXPECT_EQ(r.end, EndExited);
    ASSERT_GE(r.voice.size(), 2u);
    EXPECT_EQ(r.voice[1].value, 0);
    EXPECT_LT(r.voice[1].us, 625000u);
    ASSERT_GE(r.port.size(), 3u);
    EXPECT_EQ(r.port[2].value, 0);  // PTT released, then the port closed
    EXPECT_EQ(r.port.back().value, -1);
}

// The whole start-up in SB: the port screen (captioned for PTT) picks COM1, which the voice keyer keys.
TEST(VoiceKeyer, TheSbStartUpPicksThePttPort) {
    HarnessScript s;
    s.Key(KEnter).Key(KEnter).Key(KEnter).Key(KEnter).Snap();  // memory, contest name, operation, mode (SB)
    s.Ext(SDown).Key(KEnter);                                    // the port screen: COM1
    s.Keys("qq1abc").Key(KEnter).Key(KEnter).Key(KEnter).Key(KEnter).Idle(100);  // call, new log, category, sent
    s.Ext(SF1).Idle(1000).Ext(SAltQ).Keys("YN");
    HarnessOptions o = WithWavs({F1});
    o.files.push_back({"Points.lst", "1,2,3,4,0,0,0,0,0\r\n"});
    o.files.push_back({"Texts.lst", "F1:  CQ\r\n"});
    HarnessResult r = HarnessRun(s, [] {
        HeadlessVoiceInstall();
        KeylogMain();
    }, o);
    ASSERT_EQ(r.end, EndExited) << r.err;
    ASSERT_EQ(r.snaps.size(), 1u);
    EXPECT_EQ(r.snaps[0].Text(50, 16, 8), "PTT PORT") << r.snaps[0].Dump();
    EXPECT_EQ(r.portKind, 1);
    EXPECT_EQ(r.portIndex, 1);
    ASSERT_EQ(r.voice.size(), 2u);
    EXPECT_EQ(r.voice[1].us - r.voice[0].us, 500000u);
    // Idle at the open, RTS a lead before the sound, released at its end, the port closed at the quit.
    ASSERT_EQ(r.port.size(), 4u) << MarksText(r.port);
    EXPECT_EQ(r.port[1].value, 2);
    EXPECT_EQ(r.voice[0].us - r.port[1].us, 25000u);
    EXPECT_EQ(r.port[2].value, 0);
    EXPECT_EQ(r.port[2].us, r.voice[1].us);
    EXPECT_EQ(r.port[3].value, -1);
    EXPECT_NE(r.File("Vel_Brod.ini").find("\r\n2\r\n"), std::string::npos);  // the PTT port kept for the next start
}
