// The terminal backend's keying devices: the keying port (a serial port's DTR and RTS, or a
// parallel port's control register through ppdev), the sidetone on the sound card, and the
// precise waits the keying rests on. term.cpp installs these as the Backend entries.
#pragma once
#include <stddef.h>
#include <stdint.h>

/* ------------------------------------------------------- keying port */

// The device of a port: $KEYLOG_COM<n> or $KEYLOG_LPT<n> when set, else /dev/ttyS<n-1> or /dev/parport<n-1>.
void TermPortDevice(int kind, int index, char* out, size_t cap);
// Opens the keying port (kind 1 COM, 2 LPT); false, with a note for after the exit, when it cannot.
bool TermPortOpen(int kind, int index);
// Sets the lines from a register value: COM bit 0 DTR, bit 1 RTS; LPT the control register.
void TermPortWrite(uint8_t value);
// Puts the lines back and releases the port (the Backend entry).
void TermPortClose();
// The same with signal-safe calls only: for the end of the process, from any way out.
void TermPortRelease();

/* ---------------------------------------------------------- sidetone */

// The tone generator's state between two periods.
struct TermTone {
    double phase;  // of the sine, in radians
    double level;  // 0 silent .. 1 full; moves over one millisecond at each change
    int hz;        // the tone last asked for (kept while it falls silent)
};
// Fills frames of 48 kHz mono samples with the tone at hz, or with silence for 0.
void TermToneFill(TermTone* tone, int hz, int16_t* out, int frames);

// The sidetone at hz, or off for 0 (the Backend entry); the sound device opens at the first tone.
void TermSpeaker(int hz);
// Ends the tone and closes the sound device.
void TermSoundStop();
// Silences the tone with signal-safe calls only.
void TermSoundSilence();

/* ------------------------------------------------------------- waits */

// Asks the scheduler for short timer slack and short time slices, so waits end on time under load,
// and notes whether a real-time priority may be taken while keying (not with KEYLOG_REALTIME=0).
void TermTimingStart();
// Sleeps until the monotonic clock reaches deadlineUs, running for the last moments so the wake-up is exact.
void TermSleepUntilUs(uint64_t deadlineUs);
// The keying is over: back from the real-time priority to the normal class (nothing when not taken).
void TermTimingIdle();
// The key wait (the Backend entry): a wait for the operator ends the keying's real-time priority.
void TermKeyingWaitInput(uint64_t deadlineMs);
