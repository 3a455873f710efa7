// The keying port and the sidetone: thin wrappers that remember whether a port is open.
#include "platform/port.h"

#include "platform/backend.h"

// Which port is open (PortNone when none).
static int PortOpenKind = PortNone;

// Opens a keying port; false when the device cannot be used.
bool PortOpen(int kind, int index) {
    if (PortOpenKind != PortNone) PortClose();
    if (kind != PortCom && kind != PortLpt) return false;
    if (!Platform.portOpen(kind, index)) return false;
    PortOpenKind = kind;
    return true;
}

// Writes the control register value to the open port.
void PortWrite(uint8_t value) {
    if (PortOpenKind != PortNone) Platform.portWrite(value);
}

// Releases the open port.
void PortClose() {
    if (PortOpenKind == PortNone) return;
    Platform.portClose();
    PortOpenKind = PortNone;
}

// True while a port is open.
bool PortIsOpen() { return PortOpenKind != PortNone; }

// Sidetone on at hz.
void SpeakerOn(int hz) { Platform.speaker(hz > 0 ? hz : 0); }

// Sidetone off.
void SpeakerOff() { Platform.speaker(0); }
