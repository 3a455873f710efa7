// Recording a voice message (Alt+T in SB operation) against the headless microphone: the F-key
// chosen, Enter to start and to stop, the 30 s limit, the scaling to the peak, the playback heard
// back once without PTT, Enter to keep (the old file replaced whole) and Esc to throw away.
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "keylog/voice/voice.h"
#include "platform/headless/headless_voice.h"
#include "platform/voice.h"
#include "tests/keylog/keyer_support.h"
#include "tests/keylog/voice_support.h"

namespace {

// The microphone of a run: a 1 kHz tone of this peak, this many seconds long.
int MicPeak = 1000;
int MicSeconds = 40;

// keylog in SB operation on COM1 with the microphone hearing the tone.
[[noreturn]] void RecordingOperating() {
    KeylogOperatingScreen(2, 1);
    HeadlessVoiceInstall();
    for (int i = 0; i < VoiceRecordRate * MicSeconds; i++)
        HeadlessVoice.mic.push_back((int16_t)lrint(MicPeak * sin(2 * M_PI * 1000.0 * i / VoiceRecordRate)));
    StartVoiceKeyer(2);
    KeylogRunPasses();
}

// The old F3.wav the runs start with: 250 ms.
const std::string OldF3 = Wav(8000, 1, 2000);

// Alt+T, F3 and Enter at 100 ms: the recording starts.
HarnessScript StartRecordingF3() { return HarnessScript().Idle(100).Ext(SAltT).Ext(SF3).Key(KEnter); }

HarnessOptions WithOldF3() {
    HarnessOptions o;
    o.files = {{"F3.wav", OldF3}};
    return o;
}

// The largest magnitude of samples.
int PeakOf(const std::vector<int16_t>& x) {
    int peak = 0;
    for (int16_t v : x) peak = std::max(peak, std::abs((int)v));
    return peak;
}

}  // namespace

// 1.5 s recorded, heard back at once without PTT, kept with Enter: F3.wav is 16-bit mono at the
// recording rate, 1.5 s long, scaled to the peak; then F3 plays it with PTT.
TEST(VoiceRecording, EnterStopsPlaysBackAndKeeps) {
    HarnessResult r = HarnessRun(
        StartRecordingF3().Idle(1500).Snap().Key(KEnter).Idle(200).Snap().Key(KEnter).Idle(100).Snap().Ext(SF3).Idle(2000),
        RecordingOperating, WithOldF3());
    std::string wav = r.File("F3.wav");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(WavNumber(wav, 20, 2), 1u);                          // PCM
    EXPECT_EQ(WavNumber(wav, 22, 2), 1u);                          // mono
    EXPECT_EQ(WavNumber(wav, 24, 4), (uint32_t)VoiceRecordRate);   // rate
    EXPECT_EQ(WavNumber(wav, 34, 2), 16u);                         // bits
    std::vector<int16_t> x = WavSamples(wav);
    EXPECT_EQ(x.size(), (size_t)VoiceRecordRate * 3 / 2);
    EXPECT_EQ(PeakOf(x), (int)VoicePeak);
    // Heard back at the stop (100 + 1500 ms) until Enter; then F3 at 1900 ms with PTT and its lead.
    EXPECT_EQ(MarksText(r.voice), "1600:99 1800:0 1925:3 3425:0");
    EXPECT_EQ(MarksText(r.port), "0:0 1900:2 3425:0");
    ASSERT_EQ(r.snaps.size(), 3u);
    EXPECT_NE(r.snaps[0].Row(12).find("F3.wav  REC  1.4 s"), std::string::npos) << r.snaps[0].Row(12);
    EXPECT_NE(r.snaps[1].Row(5).find("Enter: keep it"), std::string::npos) << r.snaps[1].Dump();
    EXPECT_NE(r.snaps[2].Row(24).find("F3.wav: recorded, 1.5 s"), std::string::npos) << r.snaps[2].Row(24);
    EXPECT_EQ(r.snaps[2].Text(58, 5, 23), std::string(23, ' '));  // the area is blanked again
}

// The recording ends by itself after 30 s.
TEST(VoiceRecording, ThirtySecondsAtMost) {
    HarnessResult r = HarnessRun(StartRecordingF3().Idle(35000).Key(KEnter), RecordingOperating, WithOldF3());
    EXPECT_EQ(WavSamples(r.File("F3.wav")).size(), (size_t)VoiceRecordRate * VoiceRecordMaxSeconds);
    ASSERT_GE(r.voice.size(), 1u);
    EXPECT_EQ(r.voice[0].us / 1000, 100u + 30000u);  // heard back from the automatic stop on
}

// Scaling keeps the shape: a loud recording is turned down, a quiet one up, to the same peak.
TEST(VoiceRecording, TheRecordingIsScaledToThePeak) {
    for (int peak : {300, 32000}) {
        MicPeak = peak;
        HarnessResult r = HarnessRun(StartRecordingF3().Idle(500).Key(KEnter).Key(KEnter), RecordingOperating, WithOldF3());
        std::vector<int16_t> x = WavSamples(r.File("F3.wav"));
        ASSERT_EQ(x.size(), (size_t)VoiceRecordRate / 2) << peak;
        EXPECT_EQ(PeakOf(x), (int)VoicePeak) << peak;
        // Sample 4 of a 1 kHz tone at 16 kHz is the crest; sample 2 is sin(45 degrees) of it.
        EXPECT_NEAR(x[2], VoicePeak * sin(M_PI / 4), VoicePeak * 0.01 + 1) << peak;
    }
    MicPeak = 1000;
}

// Esc while recording, Esc at the playback, Esc before any key: the old message stays as it was,
// and what happened is told.
TEST(VoiceRecording, EscThrowsTheRecordingAway) {
    const struct {
        HarnessScript keys;
        const char* told;
    } cases[] = {
        {StartRecordingF3().Idle(800).Key(KEsc).Idle(100), "F3.wav: nothing recorded, the old message stays"},
        {StartRecordingF3().Idle(800).Key(KEnter).Idle(100).Key(KEsc).Idle(100),
         "F3.wav: recording thrown away, the old message stays"},
        {HarnessScript().Idle(100).Ext(SAltT).Ext(SF3).Key(KEsc).Idle(100), ""},
    };
    for (auto& c : cases) {
        HarnessResult r = HarnessRun(c.keys, RecordingOperating, WithOldF3());
        EXPECT_EQ(r.File("F3.wav"), OldF3) << c.told;
        EXPECT_EQ(r.screen.Row(24).substr(1, strlen(c.told)), c.told);
        EXPECT_EQ(HarnessDirNames(r.dir), (std::vector<std::string>{"F3.wav", "QQ1ABC.all"})) << c.told;
    }
}

// A disk that refuses the new file leaves the old one whole and no temporary file; the reason is told.
TEST(VoiceRecording, AFailedWriteKeepsTheOldFile) {
    HarnessOptions o = WithOldF3();
    o.faults = {0, ENOSPC, -1};
    HarnessResult r = HarnessRun(StartRecordingF3().Idle(500).Key(KEnter).Key(KEnter), RecordingOperating, o);
    EXPECT_EQ(r.File("F3.wav"), OldF3);
    EXPECT_NE(r.screen.Row(24).find("F3.wav: not written: "), std::string::npos) << r.screen.Row(24);
    EXPECT_EQ(HarnessDirNames(r.dir), (std::vector<std::string>{"F3.wav", "QQ1ABC.all"}));
}

// A microphone that cannot be opened records nothing; the old message stays.
TEST(VoiceRecording, NoMicrophoneRecordsNothing) {
    HarnessResult r = HarnessRun(StartRecordingF3().Idle(800).Key(KEnter).Idle(100), [] {
        KeylogOperatingScreen(2, 1);
        HeadlessVoiceInstall();
        HeadlessVoice.works = false;
        StartVoiceKeyer(2);
        KeylogRunPasses();
    }, WithOldF3());
    EXPECT_EQ(r.File("F3.wav"), OldF3);
    EXPECT_NE(r.screen.Row(24).find("F3.wav: nothing recorded"), std::string::npos) << r.screen.Row(24);
}

// Recording stops a message that plays and F10's repetitions; a message is recorded for F10 too.
TEST(VoiceRecording, RecordingStopsWhatPlaysAndTakesF10) {
    HarnessOptions o = WithOldF3();
    o.files.push_back({"F1.wav", Wav(8000, 1, 8000)});
    HarnessResult r = HarnessRun(HarnessScript().Idle(100).Ext(SF10).Idle(300).Ext(SAltT).Ext(SF10).Key(KEnter)
                                     .Idle(500).Key(KEnter).Key(KEnter).Idle(3000),
                                 RecordingOperating, o);
    EXPECT_EQ(MarksText(r.voice), "125:1 400:0 900:99 900:0");
    EXPECT_EQ(WavSamples(r.File("F10.wav")).size(), (size_t)VoiceRecordRate / 2);
}
