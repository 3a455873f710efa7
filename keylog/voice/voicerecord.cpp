// Alt+T in SB operation: a voice message recorded from the microphone. The operator picks the
// F-key, Enter starts and Enter stops (at most 30 s); the recording is scaled to the peak the README
// names and played back once, then Enter keeps it (written over the old file through a temporary
// file, renamed in one step) and Esc throws it away. The old message stays until then.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "keylog/core/clock.h"
#include "keylog/core/opscreen.h"
#include "keylog/voice/voice.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/voice.h"

enum { RecordRefreshMs = 100, ScanF1 = 59, ScanF10 = 68, ScanAltT = 20, KeyEnter = 13, KeyEsc = 27 };

// What a key of the dialog is: a plain code, or 256 + the scan code of an extended key.
static int ReadDialogKey() {
    int code = KeyRead();
    return code == 0 ? 256 + KeyRead() : code;
}

// The dialog's area, cleared, with its title and the lines of its step.
static void DrawRecordArea(const char* const* lines) {
    OpenWindow(58, 2, 80, 20, 3, 0);
    ScreenWriteText(" VOICE MESSAGE RECORD:");
    for (int i = 0; lines[i]; i++) WriteAt(1, 3 + i, 0, lines[i]);
}

// The status row of the dialog (row 12 of the screen).
static void RecordStatus(const char* text) {
    OpenWindow(58, 12, 80, 12, 3, 1);
    ScreenWriteText(text);
}

// The F-key of the message to record: 1-10, or 0 when the operator leaves.
static int ChooseMessage() {
    static const char* const lines[] = {" F1-F10: the message", " Enter: start, stop", " Esc: leave", nullptr};
    DrawRecordArea(lines);
    int n = 0;
    for (;;) {
        int key = ReadDialogKey();
        if (key >= 256 + ScanF1 && key <= 256 + ScanF10) {
            n = key - 256 - ScanF1 + 1;
            char text[32];
            snprintf(text, sizeof text, " F%d.wav", n);
            RecordStatus(text);
        } else if (key == KeyEnter && n) {
            return n;
        } else if (key == KeyEsc || key == 256 + ScanAltT) {
            return 0;
        }
    }
}

// Records until Enter, Esc or the longest recording; the samples (malloc'd) and their count, 0 when
// thrown away or when nothing came.
static size_t RecordUntilEnter(int n, int16_t** samples) {
    *samples = nullptr;
    const size_t maxFrames = (size_t)VoiceRecordRate * VoiceRecordMaxSeconds;
    unsigned failures = VoiceCurrent().failures;
    if (!VoiceRecordStart(VoiceRecordRate, maxFrames)) return 0;
    uint64_t startMs = ClockMs();
    char text[40];
    for (;;) {
        VoiceStatus s = VoiceCurrent();
        if (s.failures != failures) return 0;  // the microphone could not be opened
        uint64_t elapsed = ClockMs() - startMs;
        snprintf(text, sizeof text, " F%d.wav  REC %4.1f s", n, (double)s.recorded / VoiceRecordRate);
        RecordStatus(text);
        if (s.recorded >= maxFrames || elapsed >= (uint64_t)VoiceRecordMaxSeconds * 1000) break;
        uint64_t left = (uint64_t)VoiceRecordMaxSeconds * 1000 - elapsed;
        if (KeyWait(left < RecordRefreshMs ? (int)left : RecordRefreshMs)) {
            int key = ReadDialogKey();
            if (key == KeyEnter) break;
            if (key == KeyEsc) {
                int16_t* dropped = nullptr;
                VoiceRecordStop(&dropped);
                free(dropped);
                return 0;
            }
        }
        RefreshClock();
    }
    return VoiceRecordStop(samples);
}

// Plays the recording back once and asks what becomes of it: true for Enter (keep), false for Esc.
static bool HearAndDecide(int n, const int16_t* samples, size_t frames) {
    static const char* const lines[] = {" Listen to it:", " Enter: keep it", " Esc: throw it away", nullptr};
    DrawRecordArea(lines);
    char text[40];
    snprintf(text, sizeof text, " F%d.wav  %4.1f s", n, (double)frames / VoiceRecordRate);
    RecordStatus(text);
    VoicePlaySamples(samples, frames, VoiceRecordRate);
    for (;;) {
        int key = ReadDialogKey();
        if (key == KeyEnter || key == KeyEsc) {
            VoiceStop();
            return key == KeyEnter;
        }
    }
}

// Alt+T: the whole dialog; the area is blanked and the notice line tells how it ended.
void RecordVoiceMessage() {
    if (!VoiceKeyer.started) return;
    StopVoiceMessages();
    ShowVoiceSign();
    char line[120];
    int n = ChooseMessage();
    int16_t* samples = nullptr;
    size_t frames = n ? RecordUntilEnter(n, &samples) : 0;
    line[0] = 0;
    if (n && !frames) snprintf(line, sizeof line, "F%d.wav: nothing recorded, the old message stays", n);
    if (frames) {
        VoiceNormalise(samples, frames, VoicePeak);
        if (HearAndDecide(n, samples, frames)) {
            char name[16], why[80];
            snprintf(name, sizeof name, "F%d.wav", n);
            if (VoiceFileWrite(name, samples, frames, VoiceRecordRate, why, sizeof why))
                snprintf(line, sizeof line, "%s: recorded, %.1f s", name, (double)frames / VoiceRecordRate);
            else
                snprintf(line, sizeof line, "%s: not written: %s", name, why);
        } else {
            snprintf(line, sizeof line, "F%d.wav: recording thrown away, the old message stays", n);
        }
    }
    free(samples);
    OpenWindow(58, 2, 80, 20, 1, 1);
    VoiceNotice(line);
    ScreenTextBackground(7);
    ScreenTextColor(1);
    PlaceEntryCursor();
}
