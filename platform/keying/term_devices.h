// The terminal backend's keying devices: the keying port (a serial port's DTR and RTS, or a
// parallel port's control register through ppdev), the sidetone on the sound card, and the
// precise waits the keying rests on. term.cpp installs these as the Backend entries.
#pragma once
#include <stddef.h>
#include <stdint.h>

/* ------------------------------------------------------- keying port */

// The device of a port: $KEYLOG_COM<n> or $KEYLOG_LPT<n> when set, else /dev/ttyS<n-1> or /dev/parport<n-1>.
void TermPortDevice(int kind, int index, char* out, size_t cap);
// Opens the keying port (kind 1 COM, 2 LPT; the Backend entry): PortOpened, PortBusy when another
// program holds the device, PortFailed with a note for after the exit; the device's name goes to device.
int TermPortOpen(int kind, int index, char* device, int cap);
// The guard process's life (after the fork): waits until pipeFd closes, then writes the lines of
// portFd low (serial: DTR and RTS off, the other modem bits comKept; parallel: the idle value) and ends.
[[noreturn]] void TermPortGuard(int portFd, int pipeFd, int kind, int comKept);
// Writes the lines of a port low (serial: the other modem bits comKept; parallel: the idle value). Signal-safe.
void TermPortDropLines(int fd, int kind, int comKept);
// Leaves a serial port not exclusive (TIOCNXCL) and at speed 0, so the next open raises no line. Signal-safe.
void TermPortLeaveSerial(int fd);
// The guard as a helper process (platform/spawn.h), "guard".
extern const struct SpawnRole TermGuardRole;
// Sets the lines from a register value: COM bit 0 DTR, bit 1 RTS; LPT the control register.
void TermPortWrite(uint8_t value);
// Puts the lines back and releases the port (the Backend entry).
void TermPortClose();
// The same with signal-safe calls only: for the end of the process, from any way out.
void TermPortRelease();

/* ---------------------------------------------------------- sidetone */

enum {
    ToneRate = 48000,       // frames per second
    ToneRampFrames = 384,   // a rise or fall: 8 ms of raised cosine, about 5 ms from 10 % to 90 %
};

// A key edge as a frame of the stream: the tone at hz from that frame on (0 off).
struct TermToneEdge {
    uint64_t frame;
    int hz;
};
// The tone generator's state between two writes.
struct TermTone {
    double phase;    // of the sine, in radians
    int ramp;        // 0 silent .. ToneRampFrames full: the place on the rise
    bool on;         // the key is down
    int hz;          // the tone last asked for (kept while it falls silent)
    uint64_t frame;  // the frame of the next sample
};
// Renders frames 48 kHz mono samples from tone->frame on, each edge at its frame; returns the edges taken.
int TermToneRender(TermTone* tone, const TermToneEdge* edges, int count, int16_t* out, int frames);
// The frame of a key time on a stream whose frame 0 stands for anchorUs.
uint64_t TermToneFrameOf(uint64_t us, uint64_t anchorUs);

// The sidetone's timeline.
enum {
    ToneQueueMax = 512,
    // Frames are handed to the device this long before they are heard: well inside the keying's plan
    // lead (20 ms), so that a character's edges handed over that lead ahead (less the wake-up's
    // fortieth) still find their tones' rises, half a ramp before the edges, not yet written.
    ToneLeadUs = 13000,
    ToneAheadMarginUs = 500,     // room given to a stream whose first edge came ahead of its instant, yet late
    ToneLateMarginUs = 3000,     // room for the lateness of later edges when the first came only after its instant
};
// A key edge waiting on the timeline.
struct TermToneQueued {
    uint64_t us;  // the key edge's monotonic instant
    int hz;       // the tone from then on (0 off)
    bool ahead;   // it came before its instant
    uint64_t cameUs;  // when it came
};
// One stream of the sidetone: the generator, the timeline tying frames to instants, the edges to come.
struct TermToneStream {
    TermTone tone;                        // the generator; tone.frame is the next frame rendered
    int64_t anchorUs;                     // the monotonic instant at which frame 0 is heard
    int64_t shiftUs;                      // every edge sounds this long after its instant (0 when they come ahead)
    bool placed;                          // the first edge has set shiftUs
    uint64_t loudUntil;                   // the frame after the last one rendered with sound
    TermToneQueued edges[ToneQueueMax];   // edges not rendered yet, in time order
    int count;
};
// The frame heard at the monotonic instant us.
int64_t TermToneStreamFrameAt(const TermToneStream* s, uint64_t us);
// Starts a timeline whose frame 0 is heard at nowUs; queued edges stay.
void TermToneStreamBegin(TermToneStream* s, uint64_t nowUs);
// Queues an edge at its instant us that came at nowUs; false when the queue is full.
bool TermToneStreamAdd(TermToneStream* s, uint64_t us, int hz, uint64_t nowUs);
// Renders the next frames, each edge at its place; returns frames.
int TermToneStreamRender(TermToneStream* s, int16_t* out, int frames);
// Moves on to toFrame without playing, the skipped edges applied.
void TermToneStreamSkip(TermToneStream* s, int64_t toFrame);
// Ties the timeline to the device: frame next is heard delayFrames after atUs.
void TermToneStreamAnchor(TermToneStream* s, uint64_t next, uint64_t atUs, int64_t delayFrames);
// True when no edge waits and the last sound is behind the frame heard now.
bool TermToneStreamDone(const TermToneStream* s, int64_t heardFrame);

// What the program tells the sidetone's process, one record a message.
struct TermSoundMessage {
    uint64_t us;  // an edge's instant
    int32_t hz;   // an edge's tone (0 off)
    int32_t what; // SoundMessageEdge, SoundMessageStart, SoundMessageStop or SoundMessageSilence
};
enum { SoundMessageEdge = 0, SoundMessageStart = 1, SoundMessageStop = 2, SoundMessageSilence = 3 };
// The private argument that makes the program the sidetone's process.
#define TERM_SOUND_PROCESS_ARG "--keylog-sidetone-process"
// The sidetone's process (term_sound_process.cpp): reads messages from fd, plays them, ends when fd closes.
[[noreturn]] void TermSoundProcessRun(int fd);

// The sidetone at hz, or off for 0, from the key time atUs on (the Backend entry).
void TermSpeaker(int hz, uint64_t atUs);
// The sidetone stream's steps (the Backend entry): SoundReady tries the device, SoundStart starts a
// stream for a message, SoundStop ends it after its last edge.
void TermSound(int what);
// Ends the tone and closes the sound device.
void TermSoundStop();
// Silences the tone with signal-safe calls only.
void TermSoundSilence();
// The sidetone's process, for tests (0 while there is none).
int TermSoundProcessId();

/* ------------------------------------------------------------- waits */

// Asks the scheduler for short timer slack and short time slices, so waits end on time under load,
// and notes whether a real-time priority may be taken while keying (not with KEYLOG_REALTIME=0).
void TermTimingStart();
// True when the system lets the program take a real-time priority (the keying and the sidetone's thread).
bool TermRealTimeAllowed();
// Sleeps until the monotonic clock reaches deadlineUs, running for the last moments so the wake-up is exact.
void TermSleepUntilUs(uint64_t deadlineUs);
// The keying is over: back from the real-time priority to the normal class (nothing when not taken).
void TermTimingIdle();
// The key wait (the Backend entry): a wait for the operator ends the keying's real-time priority.
void TermKeyingWaitInput(uint64_t deadlineMs);
