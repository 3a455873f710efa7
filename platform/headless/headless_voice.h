// The headless voice device: a stand-in for the sound card that "plays" a message file for as long
// as the file lasts on the virtual clock, keys PTT on the recording port at the planned times, and
// records from a microphone the test fills with samples.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/voice.h"

// One message the stand-in played.
struct HeadlessVoicePlay {
    std::string path;     // the file, "" for samples heard back
    uint64_t askedUs;     // when the program asked for it (PTT on)
    uint64_t firstUs;     // its first sample
    uint64_t endUs;       // its last sample heard, or the moment it was stopped
    uint64_t frames;      // its length in frames
    int rate;             // frames a second
    bool ptt;             // PTT was keyed around it
    bool stopped;         // a stop or another message cut it short
    std::vector<int16_t> samples;  // samples heard back: what was played (mono)
};

// Everything the stand-in holds.
struct HeadlessVoiceState {
    bool works;                        // there is a sound device (else every message fails)
    bool readied;                      // the keyer readied the device
    std::vector<int16_t> mic;          // what the microphone hears from the start of a recording on
    std::vector<HeadlessVoicePlay> plays;  // every message asked for, in order
    bool playing;                      // plays.back() is in progress
    bool pttHeld;                      // the stand-in's PTT is on
    uint8_t pttOff;                    // the value that releases it
    bool pttCat;                       // PTT is held through the radio's CAT (the headless radio)
    uint64_t endUs;                    // the last message's end
    unsigned failures;                 // messages that could not play
    bool recording;                    // the microphone is recorded
    uint64_t recordFromUs;             // since when
    size_t recordMax;                  // the most frames asked for
    int recordRate;                    // at this rate
};
extern HeadlessVoiceState HeadlessVoice;

// Makes the stand-in the voice driver, with a working device and nothing recorded.
void HeadlessVoiceInstall();
