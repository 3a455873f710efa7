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
