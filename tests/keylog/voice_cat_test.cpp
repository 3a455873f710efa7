// The voice keyer's PTT through the radio's CAT (KEYLOG_PTT=cat) against the headless radio: PTT asked
// of the radio, the sound a lead after the radio took it, PTT released after the last sample; Esc; a
// radio that does not take PTT; and the KEYLOG_PTT values with and without a radio.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "keylog/core/program.h"
#include "keylog/core/radio.h"
#include "keylog/voice/voice.h"
#include "platform/headless/headless_rig.h"
#include "platform/headless/headless_voice.h"
#include "tests/keylog/keyer_support.h"
#include "tests/keylog/voice_support.h"

namespace {

// F1.wav lasts 500 ms, F10.wav 300 ms (8 kHz mono).
const std::pair<std::string, std::string> F1 = {"F1.wav", Wav(8000, 1, 4000)};
const std::pair<std::string, std::string> F10 = {"F10.wav", Wav(8000, 1, 2400)};

HarnessOptions WithWavs(std::vector<std::pair<std::string, std::string>> files) {
    HarnessOptions o;
    o.files = files;
    return o;
}

// How the run's radio behaves: set up or not, how long it takes to take a PTT request, or never.
struct CatRadio {
    bool setUp = true;        // KEYLOG_RIG_MODEL=1 and the headless radio started
    uint64_t takesUs = 30000; // the radio takes PTT this long after the request
    bool answers = true;      // false: it never takes one
    const char* ptt = "cat";  // KEYLOG_PTT, null for unset
};
CatRadio Radio;

// keylog in SB operation with COM1 as the PTT port, the headless sound device and radio, the radio
// started before the first message as in a real start.
[[noreturn]] void CatOperating() {
    HeadlessRigInstall();
    HeadlessRig.timeline = {{0, RigAnswering, 14250000, RigModeSb}};
    HeadlessRig.pttTakesUs = Radio.takesUs;
    HeadlessRig.pttAnswers = Radio.answers;
    if (Radio.setUp) setenv("KEYLOG_RIG_MODEL", "1", 1);
    else unsetenv("KEYLOG_RIG_MODEL");
    if (Radio.ptt) setenv("KEYLOG_PTT", Radio.ptt, 1);
    else unsetenv("KEYLOG_PTT");
    KeylogOperatingScreen(2, 1);
    HeadlessVoiceInstall();
    StartVoiceKeyer(2);
    StartRadio();
    KeylogRunPasses();
}

// Runs a script with the radio r.
HarnessResult RunWith(const CatRadio& r, HarnessScript script, std::vector<std::pair<std::string, std::string>> files = {F1}) {
    Radio = r;
    HarnessResult out = HarnessRun(script, CatOperating, WithWavs(files));
    Radio = CatRadio();
    return out;
}

}  // namespace

// F1 at 100 ms: PTT asked of the radio at once, taken 30 ms later; the sound 25 ms after that for the
// file's 500 ms; PTT-off asked at the last sample. The keying port is not touched.
TEST(VoiceCatPtt, F1AsksTheRadioAndSoundsALeadAfterItTookPtt) {
    HarnessResult r = RunWith(CatRadio(), HarnessScript().Idle(100).Ext(SF1).Idle(1000));
    EXPECT_EQ(MarksText(r.radioPtt), "100:1 130:11 655:0 685:10");
    EXPECT_EQ(MarksText(r.voice), "155:1 655:0");
    EXPECT_EQ(MarksText(r.port), "0:0");
    EXPECT_EQ(r.screen.Row(24).find("PTT"), std::string::npos) << r.screen.Row(24);
}

// The lead counts from the radio's answer, however long that took (within the wait).
TEST(VoiceCatPtt, TheLeadFollowsTheRadiosAnswer) {
    const struct {
        uint64_t takesUs;
        const char* lead;
        const char* ptt;
        const char* voice;
    } cases[] = {
        {0, "25", "100:1 100:11 625:0 625:10", "125:1 625:0"},
        {200000, "25", "100:1 300:11 825:0 1025:10", "325:1 825:0"},
        {500000, "0", "100:1 600:11 1100:0 1600:10", "600:1 1100:0"},
        {30000, "100", "100:1 130:11 730:0 760:10", "230:1 730:0"},
    };
    for (auto& c : cases) {
        CatRadio radio;
        radio.takesUs = c.takesUs;
        static const char* lead;
        lead = c.lead;
        Radio = radio;
        HarnessResult r = HarnessRun(HarnessScript().Idle(100).Ext(SF1).Idle(2000), [] {
            setenv("KEYLOG_PTT_LEAD", lead, 1);
            CatOperating();
        }, WithWavs({F1}));
        Radio = CatRadio();
        EXPECT_EQ(MarksText(r.radioPtt), c.ptt) << c.takesUs;
        EXPECT_EQ(MarksText(r.voice), c.voice) << c.takesUs;
    }
}

// Esc during the message stops the sound and asks for PTT-off at once.
TEST(VoiceCatPtt, EscStopsTheSoundAndReleasesPtt) {
    HarnessResult r = RunWith(CatRadio(), HarnessScript().Idle(100).Ext(SF1).Idle(200).Key(KEsc).Idle(1000));
    EXPECT_EQ(MarksText(r.radioPtt), "100:1 130:11 300:0 330:10");
    EXPECT_EQ(MarksText(r.voice), "155:1 300:0");
}

// A radio that never takes PTT, or takes longer than half a second: nothing sounds, PTT-off is asked
// when the wait is over (the radio may still key late), and one line tells it.
TEST(VoiceCatPtt, ARadioThatDoesNotTakePttGetsNoMessage) {
    const struct {
        bool answers;
        uint64_t takesUs;
    } cases[] = {{false, 0}, {true, 600000}};
    for (auto& c : cases) {
        CatRadio radio;
        radio.answers = c.answers;
        radio.takesUs = c.takesUs;
        HarnessResult r = RunWith(radio, HarnessScript().Idle(100).Ext(SF1).Idle(1000).Snap().Keys("Q").Idle(100));
        EXPECT_EQ(MarksText(r.radioPtt), "100:1 600:0") << c.takesUs;
        EXPECT_EQ(MarksText(r.voice), "") << c.takesUs;
        EXPECT_EQ(MarksText(r.port), "0:0") << c.takesUs;
        ASSERT_EQ(r.snaps.size(), 1u);
        EXPECT_NE(r.snaps[0].Row(24).find("F1.wav: the radio did not take PTT: not sent"), std::string::npos)
            << r.snaps[0].Row(24);
        EXPECT_EQ(r.screen.Text(21, 21, 2), "Q ");  // the keys go on
    }
}

// F10 with CAT PTT: each repetition asks for PTT anew (the pause counted from the last sample) and
// releases it at its last sample.
TEST(VoiceCatPtt, F10AsksForPttAtEachRepetition) {
    HarnessResult r = RunWith(CatRadio(), HarnessScript().Idle(100).Ext(SF10).Idle(2000).Keys("Q").Idle(1000), {F10});
    EXPECT_EQ(MarksText(r.voice), "155:10 455:0 1630:10 1930:0");
    EXPECT_EQ(MarksText(r.radioPtt), "100:1 130:11 455:0 485:10 1575:1 1605:11 1930:0 1960:10");
}

// KEYLOG_PTT: unset, "" or "port" keys the port; "cat" the radio when one is set up; "vox" nothing. A
// value that cannot be followed keys nothing (the sound alone) and is told with the first message.
TEST(VoiceCatPtt, ThePttSettingChoosesWhereItIsKeyed) {
    const struct {
        const char* ptt;
        bool radio;
        const char* port;
        const char* radioPtt;
        const char* voice;
        const char* notice;  // row 24 after the first message, "" for none
    } cases[] = {
        {nullptr, true, "0:0 100:2 625:0", "", "125:1 625:0", ""},
        {"", true, "0:0 100:2 625:0", "", "125:1 625:0", ""},
        {"port", true, "0:0 100:2 625:0", "", "125:1 625:0", ""},
        {"port", false, "0:0 100:2 625:0", "", "125:1 625:0", ""},
        {"cat", true, "0:0", "100:1 130:11 655:0 685:10", "155:1 655:0", ""},
        {"vox", true, "0:0", "", "100:1 600:0", ""},
        {"cat", false, "0:0", "", "100:1 600:0", "KEYLOG_PTT=cat: no radio set up (KEYLOG_RIG_MODEL): no PTT, sound only"},
        {"CAT", true, "0:0", "", "100:1 600:0", "KEYLOG_PTT=CAT: not port, cat or vox: no PTT, sound only"},
        {"rts", true, "0:0", "", "100:1 600:0", "KEYLOG_PTT=rts: not port, cat or vox: no PTT, sound only"},
        {"cat ", true, "0:0", "", "100:1 600:0", "KEYLOG_PTT=cat : not port, cat or vox: no PTT, sound only"},
    };
    for (auto& c : cases) {
        CatRadio radio;
        radio.ptt = c.ptt;
        radio.setUp = c.radio;
        HarnessResult r = RunWith(radio, HarnessScript().Idle(100).Ext(SF1).Idle(300).Snap().Idle(1000));
        std::string label = std::string(c.ptt ? c.ptt : "(unset)") + (c.radio ? " with a radio" : " without");
        EXPECT_EQ(MarksText(r.port), c.port) << label;
        EXPECT_EQ(MarksText(r.radioPtt), c.radioPtt) << label;
        EXPECT_EQ(MarksText(r.voice), c.voice) << label;
        ASSERT_EQ(r.snaps.size(), 1u);
        if (c.notice[0]) EXPECT_NE(r.snaps[0].Row(24).find(c.notice), std::string::npos) << label << ": " << r.snaps[0].Row(24);
        else EXPECT_EQ(r.snaps[0].Row(24).find("KEYLOG_PTT"), std::string::npos) << label << ": " << r.snaps[0].Row(24);
    }
}

// A bad value is told once: the second message plays without the line coming back.
TEST(VoiceCatPtt, ABadSettingIsToldOnce) {
    CatRadio radio;
    radio.ptt = "radio";
    HarnessResult r =
        RunWith(radio, HarnessScript().Idle(100).Ext(SF1).Idle(800).Snap().Ext(SF1).Idle(300).Snap().Idle(800));
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_NE(r.snaps[0].Row(24).find("KEYLOG_PTT=radio: not port, cat or vox"), std::string::npos) << r.snaps[0].Row(24);
    EXPECT_EQ(r.snaps[1].Row(24).find("KEYLOG_PTT"), std::string::npos) << r.snaps[1].Row(24);
    EXPECT_EQ(MarksText(r.voice), "100:1 600:0 900:1 1400:0");
}

// The setting alone, as a pure choice.
TEST(VoiceCatPtt, TheSettingsValues) {
    const struct {
        const char* value;
        bool radio;
        int kind;
        bool told;
    } cases[] = {
        {nullptr, false, VoicePttOnPort, false}, {"", true, VoicePttOnPort, false},  {"port", false, VoicePttOnPort, false},
        {"cat", true, VoicePttByCat, false},     {"cat", false, VoicePttNone, true}, {"vox", true, VoicePttNone, false},
        {"Cat", true, VoicePttNone, true},       {"1", true, VoicePttNone, true},    {"portx", true, VoicePttNone, true},
    };
    for (auto& c : cases) {
        char why[80] = "x";
        EXPECT_EQ(VoicePttSetting(c.value, c.radio, why, sizeof why), c.kind) << (c.value ? c.value : "(null)");
        EXPECT_EQ(why[0] != 0, c.told) << (c.value ? c.value : "(null)") << ": " << why;
    }
    char why[80];
    VoicePttSetting("a-very-long-value-that-goes-on-and-on", true, why, sizeof why);
    EXPECT_LT(strlen(why), 77u) << why;  // one line of the voice line
}

// The quit during a message releases the radio's PTT (the radio still running to take it).
TEST(VoiceCatPtt, QuitDuringAMessageReleasesPtt) {
    HarnessResult r = RunWith(CatRadio(), HarnessScript().Idle(100).Ext(SF1).Idle(200).Ext(SAltQ).Keys("YN"));
    EXPECT_EQ(r.end, EndExited) << r.err;
    ASSERT_EQ(r.voice.size(), 2u) << MarksText(r.voice);
    EXPECT_LT(r.voice[1].us, 655000u);  // cut short by the quit
    ASSERT_EQ(r.radioPtt.size(), 4u) << MarksText(r.radioPtt);
    EXPECT_EQ(r.radioPtt[2].value, 0);
    EXPECT_EQ(r.radioPtt[2].us, r.voice[1].us);
    EXPECT_EQ(r.radioPtt[3].value, 10);  // taken by the radio
}
