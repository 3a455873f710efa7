// The voice keyer's program side (term_voice.cpp, term_voice_record.cpp): its requests, the thread's
// state and what the two files share. Only these two files include it.
#pragma once
#include <pthread.h>
#include <stdint.h>

#include <atomic>

#include "platform/sound/term_voice_process.h"
#include "platform/voice.h"

enum {
    VoiceOpenMaxUs = 1000000,     // the sound process has this long to open a message
    VoiceReportMaxUs = 600000,    // ... and to report it heard, after its own length from its start
    VoiceStopMaxUs = 200000,      // ... and to report a stop done
    VoiceHandOverMaxUs = 1000000, // recordStop waits this long at most for the samples
};

// What the program asks of the thread: one request at a time, the newest wins.
enum VoiceAskKind { AskNone, AskReady, AskPlayFile, AskPlaySamples, AskStop, AskRecord, AskRecordStop, AskQuit };
struct VoiceAsk {
    int kind;               // a VoiceAskKind
    char path[1024];        // AskPlayFile: the file
    const int16_t* mono;    // AskPlaySamples: the samples (the program keeps them until the end)
    size_t frames;          // AskPlaySamples: their count; AskRecord: the most to record
    int rate;               // AskPlaySamples, AskRecord: frames a second
    VoicePtt ptt;           // AskPlayFile: PTT around the message
    uint64_t atUs;          // when it was asked
};

// Where the message in hand stands.
enum VoiceStep { StepNone, StepOpening, StepSounding, StepStopping };

// The thread, its requests and what it publishes.
struct TermVoiceState {
    bool started;                 // the thread runs
    pthread_t thread;
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;  // guards ask, pending, taken, takenFrames, handed, head
    pthread_cond_t done;          // a recording handed over (on the monotonic clock)
    int wakeFd = -1;              // an eventfd: a request for the thread
    VoiceAsk ask;                 // the request waiting
    bool pending;                 // ask holds one
    int16_t* taken;               // a finished recording for recordStop
    size_t takenFrames;
    bool handed;                  // the recording was handed over
    TermVoiceRecordingHead* head; // the recording's memory file, mapped while it records (null otherwise)
    size_t headSize;              // its mapping's size
    std::atomic<int> phase{VoiceIdle};
    std::atomic<uint64_t> endUs{0};
    std::atomic<unsigned> failures{0};
    // The thread's own:
    int sock = -1;                // the voice socket of the sound process in use (-1: none)
    uint32_t lastId;              // the last message or recording asked for
    uint32_t id;                  // the message in hand
    int step;                     // a VoiceStep
    VoicePtt ptt;                 // its PTT (ptt.port false: no PTT, a recording heard back or VOX)
    uint64_t askedUs;             // when it was asked for
    uint64_t deadlineUs;          // the report due by then, or the message is given up
    uint32_t recordId;            // the recording in hand (0: none)
    uint64_t recordDeadlineUs;    // its samples due by then once its end was asked (0: not asked)
    bool pttHeld;                 // PTT is raised
    uint8_t pttOff;               // the value that releases it
    bool pttCat;                  // PTT is raised through the radio's CAT
};
extern TermVoiceState TermVoice;

// A request of a kind, empty but for its kind and the instant it is asked.
VoiceAsk TermVoiceAskOf(int kind);
// Hands a request to the thread (the newest wins) and wakes it; phase, when not negative, is published with it.
void TermVoiceAsk(const VoiceAsk& ask, int phase = -1);
// Idle, unless a new request is already waiting.
void TermVoicePublishIdle();
// Sends a request about id to the sound process (fd: a memory file to hand over); false when it cannot take it.
bool TermVoiceSendRequest(int kind, uint32_t id, uint64_t startUs = 0, uint64_t frames = 0, int rate = 0,
                          const char* path = nullptr, int fd = -1);
// Readies the thread and the sound process for a request (the main thread only); false without a thread.
bool TermVoiceReadyForRequest();

// Hands the recording over to recordStop: at most frames of it (UINT64_MAX: all there is).
void TermVoiceHandOver(uint64_t frames);
// The recording ended by itself earlier: what it handed over then is what recordStop gets.
void TermVoiceHandedAlready();
// Starts a recording into a new memory file both processes map.
void TermVoiceStartRecording(const VoiceAsk& a);
// The entries of the recording and of the published state.
bool TermVoiceRecordStart(int rate, size_t maxFrames);
size_t TermVoiceRecordStop(int16_t** mono);
VoiceStatus TermVoiceStatus();
