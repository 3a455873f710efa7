// keylog's voice keyer, for SB operation: F1-F10 play the recorded messages F1.wav .. F10.wav of the
// contest folder into the transmitter, with PTT on the keying port; F10 repeats its message with the
// CQ auto-sender's pause; Alt+T records a message from the microphone.
#pragma once
#include <stdint.h>

enum {
    VoiceMessageKeys = 10,         // F1-F10
    VoiceRepeatPauseMs = 40 * 28,  // between two repetitions of F10: the CQ auto-sender's pause
    VoiceLookMs = 50,              // longest key wait while a message plays: its end is seen this soon
};

// Where the voice keyer's PTT is, as KEYLOG_PTT chooses it.
enum VoicePttKind {
    VoicePttOnPort = 0,  // the keying port chosen on the "PTT PORT" screen (none: the sound alone)
    VoicePttByCat = 1,   // the radio's CAT PTT, through Hamlib
    VoicePttNone = 2,    // no PTT at all: the sound alone, for a radio keyed by its VOX
};

// What the voice keyer is doing.
struct VoiceKeyerState {
    bool started;           // SB operating: the F-keys play messages
    int playing;            // the message (1-10) asked for last, while it may still sound; 0 none
    bool repeating;         // F10 runs: its message comes again after the pause until a key is typed
    int repeatFile;         // the message F10 repeats: 10, or 1 when there is no F10.wav
    uint64_t againUs;       // when the next repetition starts; 0 while one plays or none is due
    uint64_t askedUs;       // when the message in hand was asked for
    unsigned failuresSeen;  // the device's count of messages it could not play, as already told
    bool noticeShown;       // a notice stands on the voice line (row 24)
    bool signShown;         // the sign of what plays stands on row 23
    int pttKind;            // a VoicePttKind, from KEYLOG_PTT at the start
    char pttWhy[80];        // a KEYLOG_PTT that could not be followed, told at the first message; "" none
    unsigned refusalsSeen;  // the radio's count of PTT requests it did not take, as already told
};
extern VoiceKeyerState VoiceKeyer;

// The PTT of a KEYLOG_PTT value ("port" or unset, "cat", "vox") with or without a radio set up. A
// value that cannot be followed gives VoicePttNone (nothing is keyed) and the line that tells it in why.
int VoicePttSetting(const char* value, bool radioSetUp, char* why, int whyCap);
// After the port screen in SB operation: the PTT port opened (unless the screen did), the device readied.
void StartVoiceKeyer(int portChoice);
// F1-F10 pressed: message n plays (F10 starts the repetitions); a message that plays is stopped first.
void VoiceKey(int n);
// A key read in SB operation, before its own action: Esc stops what plays (and takes the key); any
// other key ends the repetitions of F10 (a typed character its message too). True when the key was taken.
bool VoiceTakesKey(int code);
// How long a key wait may last with the voice keyer: short while a message plays, up to the next
// repetition while F10 pauses; the wait asked for otherwise.
int VoiceIdleWaitMs(int ms);
// Stops the message that plays and F10's repetitions.
void StopVoiceMessages();
// Catches up with the device: a message that ended, the next repetition due, a failure to tell.
void VoiceTick();
// Stops what plays and the device's thread, before the keying port is put back at quit.
void StopVoiceKeyer();
// Alt+T in SB operation: records a message from the microphone.
void RecordVoiceMessage();
// Shows one line on the voice line (row 24), or clears it for "".
void VoiceNotice(const char* text);
// Names the message that plays (or F10's repetitions) on row 23; clears it once nothing plays.
void ShowVoiceSign();
