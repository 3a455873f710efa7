// The keying port and the sidetone speaker.
#pragma once
#include <stdint.h>

// Kinds of keying port.
enum PortKind { PortNone = 0, PortCom = 1, PortLpt = 2 };

// Opens a keying port (COM 1-4 or LPT 1-2); false when the device cannot be used.
bool PortOpen(int kind, int index);
// Writes the control register value (key up, key down, idle) to the open port.
void PortWrite(uint8_t value);
// Releases the open port; nothing when none is open.
void PortClose();
// True while a port is open.
bool PortIsOpen();
// Sidetone on at hz.
void SpeakerOn(int hz);
// Sidetone off.
void SpeakerOff();
