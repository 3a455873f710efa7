// The voice keyer's sound device: recorded messages (WAV files) played into the transmitter's audio
// input with PTT around them, and the operator's voice recorded from a microphone.
//
// A driver plays where the program cannot see it (the terminal's ALSA thread, the headless stand-in on
// the virtual clock) and publishes what it is doing; the keyer asks for a message and looks at that
// state, it never waits for the sound. PTT is part of the plan handed over: the driver raises it, plays
// the audio a lead later and drops it once the audio has been played out or stopped, so the transmitter
// is released on time even while the program sits in a screen of its own.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum {
    VoiceRateMin = 8000,           // the sample rates a message file may have
    VoiceRateMax = 48000,
    VoiceRecordRate = 16000,       // recordings: mono at this rate (speech for a transmitter needs no more)
    VoiceRecordMaxSeconds = 30,    // a recording ends by itself after this long
    VoicePeak = 29205,             // a recording is scaled so its loudest sample is this (-1 dBFS)
    VoiceLeadMaxMs = 1000,         // the longest PTT lead a setting may ask for
    VoicePttAnswerMs = 500,        // CAT PTT: the longest wait for the radio to take it; else not sent
};

// What a message file holds, as VoiceFileCheck found it.
struct VoiceFileInfo {
    int rate;         // frames per second
    int channels;     // 1 or 2
    uint64_t frames;  // its length
};

// PTT around a message: the port values the driver writes, and the lead before the first sample.
struct VoicePtt {
    bool port;    // key PTT: on before the audio, off once it is played out (on the port, or by CAT)
    uint8_t on;   // the value that keys the transmitter (the port's RTS, or the parallel port's PTT pin)
    uint8_t off;  // the value that releases it
    int leadMs;   // PTT to the first sample (with CAT: from the radio taking PTT)
    bool cat;     // PTT is the radio's CAT PTT (RigPtt), not the port: the message waits for the radio
                  // to take it, at most VoicePttAnswerMs, and is not played when it does not
};

// What the device is doing.
enum VoicePhase {
    VoiceIdle = 0,       // nothing plays, PTT is released
    VoicePlaying = 1,    // a message plays (its PTT lead and its last samples in the device included)
    VoiceRecording = 2,  // the microphone is recorded
};

// The device's published state.
struct VoiceStatus {
    int phase;           // a VoicePhase
    uint64_t endUs;      // monotonic time the last message ended (its PTT released), 0 before the first
    unsigned failures;   // how many messages the device could not play at all (counts up)
    uint64_t recorded;   // frames recorded so far
};

// The driver behind the voice keyer: set once by the program (ALSA) or a test (the stand-in).
struct VoiceDriver {
    void (*ready)();                                            // readies the device (silent); never waits
    bool (*playFile)(const char* path, const VoicePtt* ptt);    // plays a checked file, stopping what plays
    bool (*playSamples)(const int16_t* mono, size_t frames, int rate);  // plays samples with no PTT
    void (*stop)();                                             // the audio stops at once, PTT after it
    VoiceStatus (*status)();                                    // the state now; never waits
    bool (*recordStart)(int rate, size_t maxFrames);            // starts recording the microphone
    size_t (*recordStop)(int16_t** mono);                       // ends it; the samples (malloc'd) and count
    void (*shutdown)();                                         // stops everything (the program ends)
};

// Picks the driver; null for none (every message then fails with "no sound device").
void VoiceUseDriver(const VoiceDriver* driver);
// True when a driver is set.
bool VoiceHaveDriver();
// Readies the device when the voice keyer starts.
void VoiceReady();
// Plays a message file with PTT; false when there is no device.
bool VoicePlayFile(const char* path, const VoicePtt* ptt);
// Plays samples without PTT (a recording heard back); false when there is no device.
bool VoicePlaySamples(const int16_t* mono, size_t frames, int rate);
// Stops the message that plays; PTT drops once the audio has stopped.
void VoiceStop();
// The device's state.
VoiceStatus VoiceCurrent();
// Starts recording the microphone at rate, at most maxFrames; false when there is no device.
bool VoiceRecordStart(int rate, size_t maxFrames);
// Ends the recording and hands over its samples (free them); 0 and null when nothing was recorded.
size_t VoiceRecordStop(int16_t** mono);
// Stops the device for the end of the program.
void VoiceShutdown();
// The PTT lead: KEYLOG_PTT_LEAD in ms (0..VoiceLeadMaxMs) when set and valid, else fallbackMs.
int VoicePttLeadMs(int fallbackMs);

/* ----------------------------------------------------------- the files */

// Checks a message file: a 16-bit PCM WAV, mono or stereo, VoiceRateMin..VoiceRateMax, not empty.
// False with the reason ("no such file", "not a 16-bit PCM WAV file", ...) in why.
bool VoiceFileCheck(const char* path, VoiceFileInfo* info, char* why, size_t cap);
// Scales samples so the loudest has the magnitude peak (silence stays silence).
void VoiceNormalise(int16_t* samples, size_t count, int peak);
// Writes mono samples as a 16-bit PCM WAV over path, crash-safe (a temporary file beside it, synced and
// renamed); false with the reason in why.
bool VoiceFileWrite(const char* path, const int16_t* mono, size_t frames, int rate, char* why, size_t cap);
