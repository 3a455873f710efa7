// The voice keyer's messages: which file an F-key plays, PTT from the keying port, F10's repetitions,
// and the notices of the voice line. The device plays and keys PTT on its own; the keyer only asks
// and looks at what the device publishes.
#include "keylog/voice/voice.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "keylog/core/entry.h"
#include "keylog/core/opscreen.h"
#include "keylog/keyer/engine.h"
#include "platform/clock.h"
#include "platform/port.h"
#include "platform/rig.h"
#include "platform/screen.h"
#include "platform/voice.h"

VoiceKeyerState VoiceKeyer;

/* ------------------------------------------------------------- notices */

// One line on row 24 (empty in SB operation), yellow on black; "" clears it.
void VoiceNotice(const char* text) {
    if (!text[0] && !VoiceKeyer.noticeShown) return;
    OpenWindow(2, 24, 79, 24, 0, 14);
    ScreenWrite(text, (int)strlen(text) < 77 ? (int)strlen(text) : 77);
    VoiceKeyer.noticeShown = text[0] != 0;
    ScreenTextBackground(7);
    ScreenTextColor(1);
    PlaceEntryCursor();
}

// The file of message n.
static void MessageFileName(int n, char* out, size_t cap) { snprintf(out, cap, "F%d.wav", n); }

/* ------------------------------------------------------------ playing */

// Stops what plays and the repetitions.
void StopVoiceMessages() {
    VoiceStop();
    VoiceKeyer.playing = 0;
    VoiceKeyer.repeating = false;
    VoiceKeyer.againUs = 0;
}

// PTT from the keying port: its transmitter-on value (a serial port's RTS, the parallel port's PTT
// lines) before the audio, its idle value after; none without a port (the radio's VOX then). Or the
// radio's CAT PTT, or none at all, as KEYLOG_PTT chose.
static VoicePtt KeyerPtt() {
    VoicePtt ptt;
    ptt.port = VoiceKeyer.pttKind == VoicePttByCat ||
               (VoiceKeyer.pttKind == VoicePttOnPort && KeyingPort.kind != PortNone);
    ptt.cat = VoiceKeyer.pttKind == VoicePttByCat;
    ptt.on = KeyingPort.keyUp;
    ptt.off = KeyingPort.idle;
    ptt.leadMs = VoicePttLeadMs(LeadTimeMs);
    return ptt;
}

// Plays message n in place of one that plays (PTT stays on between them); a file that cannot be
// played is told, what played stops and nothing is sent. False then.
static bool PlayMessage(int n) {
    char name[16], why[80], line[120];
    MessageFileName(n, name, sizeof name);
    VoiceFileInfo info;
    if (!VoiceFileCheck(name, &info, why, sizeof why)) {
        StopVoiceMessages();  // the key asked for this message, not for the one before
        snprintf(line, sizeof line, "%s: %s", name, why);
        VoiceNotice(line);
        return false;
    }
    VoicePtt ptt = KeyerPtt();
    VoiceKeyer.failuresSeen = VoiceCurrent().failures;
    VoiceKeyer.refusalsSeen = RigPttRefusals();
    if (!VoicePlayFile(name, &ptt)) {
        snprintf(line, sizeof line, "%s: no sound device", name);
        VoiceNotice(line);
        return false;
    }
    VoiceKeyer.playing = n;
    VoiceKeyer.askedUs = ClockUs();
    VoiceKeyer.againUs = 0;
    if (VoiceKeyer.pttWhy[0]) {  // told once, with the first message it concerns
        VoiceNotice(VoiceKeyer.pttWhy);
        VoiceKeyer.pttWhy[0] = 0;
    }
    return true;
}

// The message F10 repeats: F10.wav when there is one, else F1.wav.
static int RepeatedMessage() {
    VoiceFileInfo info;
    char why[80];
    if (!VoiceFileCheck("F10.wav", &info, why, sizeof why) && strcmp(why, "no such file") == 0) return 1;
    return 10;
}

// F1-F10.
void VoiceKey(int n) {
    if (!VoiceKeyer.started || n < 1 || n > VoiceMessageKeys) return;
    VoiceKeyer.repeating = false;
    VoiceKeyer.againUs = 0;
    VoiceNotice("");
    if (n == VoiceMessageKeys) {
        SetCqMode(true);
        VoiceKeyer.repeatFile = RepeatedMessage();
        VoiceKeyer.repeating = PlayMessage(VoiceKeyer.repeatFile);
        ShowVoiceSign();
        return;
    }
    if (n == 4) SetCqMode(false);
    PlayMessage(n);
    ShowVoiceSign();
}

// Stops the message in hand (and F10's repetitions) and tells why on the voice line, after its file's name.
static void StopAndTell(const char* why) {
    char name[16], line[80];
    MessageFileName(VoiceKeyer.playing ? VoiceKeyer.playing : VoiceKeyer.repeatFile, name, sizeof name);
    snprintf(line, sizeof line, "%s: %s", name, why);
    StopVoiceMessages();
    VoiceNotice(line);
}

// Catches up with the device: a message that ended, the next repetition due, a failure to tell.
static void CatchUp() {
    if (!VoiceKeyer.started || (!VoiceKeyer.playing && !VoiceKeyer.repeating)) return;
    VoiceStatus s = VoiceCurrent();
    if (RigPttRefusals() != VoiceKeyer.refusalsSeen) {  // the radio did not take PTT: the message was not sent
        VoiceKeyer.refusalsSeen = RigPttRefusals();
        StopAndTell("the radio did not take PTT: not sent");
        return;
    }
    if (s.failures != VoiceKeyer.failuresSeen) {
        VoiceKeyer.failuresSeen = s.failures;
        StopAndTell("the sound device cannot play it");
        return;
    }
    if (VoiceKeyer.playing && s.phase == VoiceIdle) {
        VoiceKeyer.playing = 0;
        uint64_t end = s.endUs > VoiceKeyer.askedUs ? s.endUs : VoiceKeyer.askedUs;
        if (VoiceKeyer.repeating) VoiceKeyer.againUs = end + (uint64_t)VoiceRepeatPauseMs * 1000;
    }
    if (VoiceKeyer.repeating && !VoiceKeyer.playing && ClockUs() >= VoiceKeyer.againUs) {
        VoiceKeyer.repeating = PlayMessage(VoiceKeyer.repeatFile);
    }
}

// Catches up with the device, and the sign with what plays.
void VoiceTick() {
    if (!VoiceKeyer.started) return;
    CatchUp();
    ShowVoiceSign();
}

// Esc stops; a typed character ends the repetitions (and the message of one); any other key ends the
// repetitions and lets the message in hand finish (an F-key then plays its own message).
bool VoiceTakesKey(int code) {
    if (!VoiceKeyer.started) return false;
    CatchUp();
    bool escStops = code == 27 && (VoiceKeyer.playing || VoiceKeyer.repeating);
    if (escStops || (VoiceKeyer.repeating && code >= 8 && code <= 90)) StopVoiceMessages();
    if (VoiceKeyer.repeating) {
        VoiceKeyer.repeating = false;
        VoiceKeyer.againUs = 0;
    }
    ShowVoiceSign();
    return escStops;
}

// Short waits while a message plays; up to the next repetition while F10 pauses.
int VoiceIdleWaitMs(int ms) {
    if (!VoiceKeyer.started) return ms;
    if (VoiceKeyer.playing) return ms < VoiceLookMs ? ms : VoiceLookMs;
    if (VoiceKeyer.repeating && VoiceKeyer.againUs) {
        uint64_t now = ClockUs();
        int left = VoiceKeyer.againUs > now ? (int)((VoiceKeyer.againUs - now + 999) / 1000) : 0;
        return ms < left ? ms : left;
    }
    return ms;
}

/* ------------------------------------------------------------ start, end */

// The PTT of a setting; a value that cannot be followed keys nothing and is told.
int VoicePttSetting(const char* value, bool radioSetUp, char* why, int whyCap) {
    if (whyCap > 0) why[0] = 0;
    if (!value || !*value || strcmp(value, "port") == 0) return VoicePttOnPort;
    if (strcmp(value, "vox") == 0) return VoicePttNone;
    if (strcmp(value, "cat") == 0) {
        if (radioSetUp) return VoicePttByCat;
        snprintf(why, (size_t)whyCap, "KEYLOG_PTT=cat: no radio set up (KEYLOG_RIG_MODEL): no PTT, sound only");
        return VoicePttNone;
    }
    snprintf(why, (size_t)whyCap, "KEYLOG_PTT=%.16s: not port, cat or vox: no PTT, sound only", value);
    return VoicePttNone;
}

// True when the environment sets up a radio this build can key through CAT.
static bool RadioSetUp() {
    RigSettings settings;
    char why[200];
    return RigCanPtt() && RigSettingsFromEnvironment("KEYLOG", &settings, why, sizeof why);
}

// The PTT port and the device.
void StartVoiceKeyer(int portChoice) {
    if (!KeyingPort.tried || KeyingPort.choice != portChoice) OpenKeyingPort(portChoice);
    VoiceReady();
    VoiceKeyer = VoiceKeyerState();
    VoiceKeyer.started = true;
    VoiceKeyer.failuresSeen = VoiceCurrent().failures;
    VoiceKeyer.pttKind = VoicePttSetting(getenv("KEYLOG_PTT"), RadioSetUp(), VoiceKeyer.pttWhy, sizeof VoiceKeyer.pttWhy);
    VoiceKeyer.refusalsSeen = RigPttRefusals();
}

// Everything stopped, PTT released, the device's thread ended.
void StopVoiceKeyer() {
    if (!VoiceKeyer.started) return;
    StopVoiceMessages();
    VoiceShutdown();
    VoiceKeyer.started = false;
}
