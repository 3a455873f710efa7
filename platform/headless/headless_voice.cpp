// The headless voice device: messages last as long as their files on the virtual clock; PTT goes to
// the recording port at its planned times (on when asked, off once the last sample is heard).
#include "platform/headless/headless_voice.h"

#include <stdlib.h>
#include <string.h>

#include "platform/headless/headless.h"
#include "platform/headless/headless_rig.h"
#include "platform/port.h"
#include "platform/rig.h"

HeadlessVoiceState HeadlessVoice;

// The number n of a message file "Fn.wav" (0 for anything else), for the recording of what sounded.
static int MessageNumberOf(const std::string& path) {
    size_t slash = path.rfind('/');
    const char* name = path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    if (name[0] != 'F') return 0;
    return atoi(name + 1);
}

// PTT released at us: the port's idle value, or a PTT-off asked of the radio at that instant.
static void ReleasePttAt(uint64_t us) {
    if (HeadlessVoice.pttHeld && HeadlessVoice.pttCat) {
        HeadlessRig.pttAtUs = us;
        RigPtt(false, VoicePttAnswerMs);
    } else if (HeadlessVoice.pttHeld && PortIsOpen()) {
        Headless.port.push_back({us, HeadlessVoice.pttOff});
    }
    HeadlessVoice.pttHeld = false;
}

// Ends the message in hand at us: the sound's end mark, PTT off at the same moment.
static void FinishAt(uint64_t us, bool stopped) {
    HeadlessVoicePlay& p = HeadlessVoice.plays.back();
    p.endUs = us;
    p.stopped = stopped;
    if (us >= p.firstUs) Headless.voice.push_back({us, 0});
    ReleasePttAt(us);
    HeadlessVoice.playing = false;
    HeadlessVoice.endUs = us;
}

// Brings the message in hand up to the virtual clock: its first sample sounds, its end comes.
static void CatchUp() {
    if (!HeadlessVoice.playing) return;
    HeadlessVoicePlay& p = HeadlessVoice.plays.back();
    uint64_t lastUs = p.firstUs + p.frames * 1000000u / (uint64_t)p.rate;
    if (Headless.nowUs >= lastUs) FinishAt(lastUs, false);
}

// Starts a message at the virtual now: PTT on now (kept on from one cut short), sound a lead later.
static bool StartPlay(const std::string& path, uint64_t frames, int rate, const VoicePtt* ptt,
                      const int16_t* mono) {
    CatchUp();
    if (HeadlessVoice.playing) {  // cut short; a message with PTT that follows keeps PTT on
        bool keep = ptt && ptt->port && HeadlessVoice.pttHeld;
        if (keep) HeadlessVoice.pttHeld = false;
        FinishAt(Headless.nowUs, true);
        if (keep) HeadlessVoice.pttHeld = true;
    }
    if (!HeadlessVoice.works) {
        HeadlessVoice.failures++;
        return true;
    }
    HeadlessVoicePlay p;
    p.path = path;
    p.askedUs = Headless.nowUs;
    p.ptt = ptt && ptt->port;
    uint64_t keyedUs = Headless.nowUs;  // PTT on: at once on the port, when the radio takes it with CAT
    if (p.ptt && ptt->cat && !HeadlessVoice.pttHeld) {
        int64_t took = RigPtt(true, VoicePttAnswerMs);
        HeadlessVoice.pttHeld = true;
        HeadlessVoice.pttCat = true;
        if (took < 0) {  // the radio did not take it: no message, PTT-off once the wait is over
            uint64_t gaveUpUs = Headless.nowUs + (uint64_t)VoicePttAnswerMs * 1000;
            ReleasePttAt(gaveUpUs);
            HeadlessVoice.endUs = gaveUpUs;
            return true;
        }
        keyedUs += (uint64_t)took;
    }
    p.firstUs = keyedUs + (p.ptt ? (uint64_t)ptt->leadMs * 1000 : 0);
    p.endUs = 0;
    p.frames = frames;
    p.rate = rate;
    p.stopped = false;
    if (mono) p.samples.assign(mono, mono + frames);
    if (p.ptt && !ptt->cat) {
        if (!HeadlessVoice.pttHeld && PortIsOpen()) Headless.port.push_back({Headless.nowUs, ptt->on});
        HeadlessVoice.pttHeld = true;
        HeadlessVoice.pttCat = false;
        HeadlessVoice.pttOff = ptt->off;
    }
    HeadlessVoice.plays.push_back(p);
    HeadlessVoice.playing = true;
    Headless.voice.push_back({p.firstUs, mono ? 99 : MessageNumberOf(path)});
    return true;
}

// The device is there from the start.
static void HeadlessVoiceReady() { HeadlessVoice.readied = true; }

// A checked file lasts as long as its frames.
static bool HeadlessVoicePlayFile(const char* path, const VoicePtt* ptt) {
    VoiceFileInfo info;
    char why[80];
    if (!VoiceFileCheck(path, &info, why, sizeof why)) {
        CatchUp();
        HeadlessVoice.failures++;
        return true;
    }
    return StartPlay(path, info.frames, info.rate, ptt, nullptr);
}

// Samples heard back, without PTT.
static bool HeadlessVoicePlaySamples(const int16_t* mono, size_t frames, int rate) {
    return StartPlay("", frames, rate, nullptr, mono);
}

// Stops the message in hand now.
static void HeadlessVoiceStop() {
    CatchUp();
    if (HeadlessVoice.playing) FinishAt(Headless.nowUs, true);
}

// The frames recorded by now.
static size_t RecordedNow() {
    if (!HeadlessVoice.recording) return 0;
    uint64_t frames = (Headless.nowUs - HeadlessVoice.recordFromUs) * (uint64_t)HeadlessVoice.recordRate / 1000000u;
    if (frames > HeadlessVoice.mic.size()) frames = HeadlessVoice.mic.size();
    if (frames > HeadlessVoice.recordMax) frames = HeadlessVoice.recordMax;
    return (size_t)frames;
}

// What the stand-in is doing on the virtual clock.
static VoiceStatus HeadlessVoiceStatus() {
    CatchUp();
    int phase = HeadlessVoice.playing ? VoicePlaying : HeadlessVoice.recording ? VoiceRecording : VoiceIdle;
    return {phase, HeadlessVoice.endUs, HeadlessVoice.failures, RecordedNow()};
}

// Starts hearing the test's microphone.
static bool HeadlessVoiceRecordStart(int rate, size_t maxFrames) {
    HeadlessVoiceStop();
    if (!HeadlessVoice.works) {
        HeadlessVoice.failures++;
        return true;
    }
    HeadlessVoice.recording = true;
    HeadlessVoice.recordFromUs = Headless.nowUs;
    HeadlessVoice.recordMax = maxFrames;
    HeadlessVoice.recordRate = rate;
    return true;
}

// Hands over what the microphone gave up to now.
static size_t HeadlessVoiceRecordStop(int16_t** mono) {
    size_t frames = RecordedNow();
    HeadlessVoice.recording = false;
    *mono = (int16_t*)malloc(frames * sizeof(int16_t) + 2);
    if (!*mono) return 0;
    if (frames) memcpy(*mono, HeadlessVoice.mic.data(), frames * sizeof(int16_t));
    return frames;
}

// Stops what plays.
static void HeadlessVoiceShutdown() {
    HeadlessVoiceStop();
    HeadlessVoice.recording = false;
}

static const VoiceDriver HeadlessVoiceDriver = {
    HeadlessVoiceReady,  HeadlessVoicePlayFile,    HeadlessVoicePlaySamples, HeadlessVoiceStop,
    HeadlessVoiceStatus, HeadlessVoiceRecordStart, HeadlessVoiceRecordStop,  HeadlessVoiceShutdown,
};

// Makes the stand-in the voice driver.
void HeadlessVoiceInstall() {
    HeadlessVoice = HeadlessVoiceState();
    HeadlessVoice.works = true;
    VoiceUseDriver(&HeadlessVoiceDriver);
}
