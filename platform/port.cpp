// The keying port and the sidetone: thin wrappers that remember whether a port is open.
#include "platform/port.h"

#include "platform/backend.h"

// Which port is open (PortNone when none).
static int PortOpenKind = PortNone;

// Opens a keying port; says whether it could, or whether another program holds it.
int PortOpen(int kind, int index, char* device, size_t cap) {
    if (cap > 0) device[0] = 0;
    if (PortOpenKind != PortNone) PortClose();
    if (kind != PortCom && kind != PortLpt) return PortFailed;
    int result = Platform.portOpen(kind, index, device, (int)cap);
    if (result == PortOpened) PortOpenKind = kind;
    return result;
}

// Writes the control register value to the open port now: a plan of one edge, so that the keying
// executor stays the only writer of the lines.
void PortWrite(uint8_t value) {
    PortEdge now = {Platform.monoUs(), value};
    PortPlan(&now, 1);
}

// Hands planned values to the keying executor.
void PortPlan(const PortEdge* edges, int count) {
    if (PortOpenKind != PortNone && count > 0) Platform.portPlan(edges, count);
}

// The lead of a character's plan.
uint64_t PortPlanLeadUs() { return Platform.planLeadUs; }

// Releases the open port.
void PortClose() {
    if (PortOpenKind == PortNone) return;
    Platform.portClose();
    PortOpenKind = PortNone;
}

// True while a port is open.
bool PortIsOpen() { return PortOpenKind != PortNone; }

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
