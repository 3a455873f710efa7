// The keying port and the sidetone: thin wrappers that remember whether a port is open.
#include "platform/port.h"

#include <stdio.h>
#include <string.h>

#include <atomic>

#include "platform/backend.h"

// Which port is open (PortNone when none).
static int PortOpenKind = PortNone;

// The port's guard was lost (set from the backend's watcher thread, read by the keyer).
static std::atomic<bool> PortLost{false};

// The keying port's device when it carries the radio's CAT line too.
static struct {
    char device[256];  // the radio's port as its settings name it; "" when the two do not share
    char relay[64];    // the port the radio opens instead
} PortCat;

// Opens a keying port; says whether it could, or whether another program holds it.
int PortOpen(int kind, int index, char* device, size_t cap) {
    if (cap > 0) device[0] = 0;
    if (PortOpenKind != PortNone) PortClose();
    if (kind != PortCom && kind != PortLpt) return PortFailed;
    PortLost.store(false);
    int result = Platform.portOpen(kind, index, device, (int)cap);
    if (result == PortOpened) PortOpenKind = kind;
    return result;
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

// True when the port's guard is lost.
bool PortGuardLost() { return PortOpenKind != PortNone && PortLost.load(); }

// Notes the loss of the guard.
void PortNoteGuardLost() { PortLost.store(true); }

/* -------------------------------------------------------------- one cable */

// Notes which device the keying port shares with the radio, and the radio's way to it.
void PortShareCat(const char* device, const char* relay) {
    snprintf(PortCat.device, sizeof PortCat.device, "%s", device);
    snprintf(PortCat.relay, sizeof PortCat.relay, "%s", relay);
}

// The relay for the radio's port when that port is the shared device.
bool PortCatRelay(const char* radioPort, char* out, size_t cap) {
    if (!PortCat.device[0] || strcmp(radioPort, PortCat.device) != 0) return false;
    snprintf(out, cap, "%s", PortCat.relay);
    return true;
}

// True while the keying port carries the radio's CAT line.
bool PortCarriesCat() { return PortOpenKind != PortNone && PortCat.device[0] != 0; }

// The sound device readied ahead of the first tone.
void SpeakerReady() { Platform.sound(SoundReady); }

// The stream started for a message.
void SpeakerStart() { Platform.sound(SoundStart); }

// The stream ended after its last edge.
void SpeakerStop() { Platform.sound(SoundStop); }

// Sidetone on at hz from atUs.
void SpeakerOnAt(int hz, uint64_t atUs) { Platform.speaker(hz > 0 ? hz : 0, atUs); }

// Sidetone off from atUs.
void SpeakerOffAt(uint64_t atUs) { Platform.speaker(0, atUs); }

// Sidetone on at hz now.
void SpeakerOn(int hz) { SpeakerOnAt(hz, Platform.monoUs()); }

// Sidetone off now.
void SpeakerOff() { SpeakerOffAt(Platform.monoUs()); }
