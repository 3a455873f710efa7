// The keying port and the sidetone speaker.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/backend.h"

// Kinds of keying port.
enum PortKind { PortNone = 0, PortCom = 1, PortLpt = 2 };

// Opens a keying port (COM 1-4 or LPT 1-2): PortOpened, PortFailed, or PortBusy when another program
// holds it; the device's name goes to device in every case.
int PortOpen(int kind, int index, char* device, size_t cap);
// Writes the control register value (key up, key down, idle) to the open port now.
void PortWrite(uint8_t value);
// Hands planned values of the control register to the keying executor (nothing without an open port):
// each is written at its instant, while the program goes on.
void PortPlan(const PortEdge* edges, int count);
// How far ahead of its first edge a character is planned (see Backend::planLeadUs).
uint64_t PortPlanLeadUs();
// Releases the open port; nothing when none is open.
void PortClose();
// True while a port is open.
bool PortIsOpen();
// True when the port's guard ended and no new one could be started: the lines stay low and the keyer
// keys nothing until the port is opened again.
bool PortGuardLost();
// For the backend: the guard is lost (safe from any thread).
void PortNoteGuardLost();

/* -------------------------------------------------------------- one cable */

// For the backend: the keying port's device also carries the radio's CAT line (device, as the radio's
// settings name it), and relay is the port the radio opens instead; "" and "" when they do not share.
void PortShareCat(const char* device, const char* relay);
// The port the radio is to open instead of radioPort: true, with the relay's name in out, when radioPort
// is the device the keying port shares with the radio.
bool PortCatRelay(const char* radioPort, char* out, size_t cap);
// True while the open keying port also carries the radio's CAT line.
bool PortCarriesCat();
// True when the device of a port (kind, index) is the serial port keylog's radio settings name
// (KEYLOG_RIG_PORT): opening it gives one cable.
bool PortSharesRadio(int kind, int index);
// The device of a port: $KEYLOG_COM<n> or $KEYLOG_LPT<n> when set, else /dev/ttyS<n-1> or /dev/parport<n-1>.
void PortDeviceName(int kind, int index, char* out, size_t cap);
// Readies the sound device when CW operation begins, so the first message's first element sounds whole.
void SpeakerReady();
// Starts the sidetone's stream: the edges of a message follow within the transmitter lead.
void SpeakerStart();
// Ends the sidetone's stream once its last edge has sounded (nothing is streamed between messages).
void SpeakerStop();
// Sidetone on at hz from the monotonic time atUs on (the key edge's time).
void SpeakerOnAt(int hz, uint64_t atUs);
// Sidetone off from atUs on.
void SpeakerOffAt(uint64_t atUs);
// Sidetone on at hz now.
void SpeakerOn(int hz);
// Sidetone off now.
void SpeakerOff();
