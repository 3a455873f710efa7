// The voice keyer's part of the sound process, and the socket between it and the program. The program
// keeps the keyer's timeline and the PTT; the sound process keeps everything of the sound server's
// (ALSA, its plugins, the sound files read with libsndfile). One request a packet, one report a packet;
// samples travel in a memory file both sides map (its descriptor passed with the packet), so neither
// side copies them through the socket.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum {
    TermVoiceProcessFd = 4,   // the voice socket's number in the sound process
};

// What the program asks of the sound process's voice part.
enum TermVoiceRequestKind {
    VoiceAskReady = 1,        // open the playback device once (its libraries loaded before the first message)
    VoiceAskOpen = 2,         // open a message (the file at path, or the samples in the memory file sent) and
                              // its stream, and report VoiceToldOpened; nothing sounds before VoiceAskGo
    VoiceAskGo = 3,           // the first sample of message id at startUs (PTT is on)
    VoiceAskStop = 4,         // stop what plays (or records) now
    VoiceAskRecord = 5,       // record the microphone into the memory file sent, at most frames at rate
    VoiceAskRecordStop = 6,   // end the recording
};
// One request.
struct TermVoiceRequest {
    int32_t kind;        // a TermVoiceRequestKind
    uint32_t id;         // the message (or recording) it is about
    uint64_t startUs;    // VoiceAskGo: the monotonic instant of the first sample
    uint64_t frames;     // VoiceAskOpen of samples: their count; VoiceAskRecord: the most to record
    int32_t rate;        // the samples' or the recording's frames a second
    char path[1024];     // VoiceAskOpen of a file: its name
};

// What the sound process reports back.
enum TermVoiceReportKind {
    VoiceToldOpened = 1,      // message id is ready to sound: frames at rate
    VoiceToldDone = 2,        // message id is over: its last sample heard (or it was stopped, or replaced)
    VoiceToldFailed = 3,      // message id (or the recording) could not be played (or recorded) at all
    VoiceToldRecorded = 4,    // recording id is over: frames are in the memory file
};
// One report.
struct TermVoiceReport {
    int32_t kind;        // a TermVoiceReportKind
    uint32_t id;         // the message or recording
    uint64_t frames;     // VoiceToldOpened: the message's length; VoiceToldRecorded: the frames recorded
    int32_t rate;        // VoiceToldOpened: its rate
    uint64_t atUs;       // when it happened (VoiceToldDone: when the last sample was heard or cut)
};

// The head of a recording's memory file; the samples follow at TermVoiceRecordingData.
struct TermVoiceRecordingHead {
    uint64_t frames;     // recorded so far (written by the sound process, read by the program)
};
enum { TermVoiceRecordingData = 64 };

// Sends one packet with a descriptor (-1: none) without waiting; false when the socket cannot take it.
bool TermVoiceSend(int socket, const void* packet, size_t size, int fd);
// Sends one request about id (path: a file to open, or null; fd: a memory file to hand over, -1 none)
// without waiting; false when the socket cannot take it.
bool TermVoiceSendRequestOn(int socket, int kind, uint32_t id, uint64_t startUs = 0, uint64_t frames = 0,
                            int rate = 0, const char* path = nullptr, int fd = -1);
// Receives one packet (at most size bytes) and the descriptor it carries (-1: none) into *fd; the
// packet's size, 0 when the other side has gone, -1 when nothing waits (or on an error, errno set).
long TermVoiceReceive(int socket, void* packet, size_t size, int* fd);

// The sound process's voice part: a thread of its own that serves the voice socket fd (the sidetone
// keeps the main thread). Weak: a program without a voice keyer has no such part.
void TermVoiceProcessStart(int fd) __attribute__((weak));

/* ------------------------------ the sound process, from the program's side (term_sound.cpp) */

// The voice socket to the sound process, the process started first (start set, the main thread only)
// when there is none; -1 when there is none.
int TermSoundVoiceSocket(bool start);
// The sound process behind the voice socket voice has ended or stopped answering: it is ended and its
// sockets closed, so the next start begins a new one.
void TermSoundForget(int voice);
