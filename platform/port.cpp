// The keying port and the sidetone: thin wrappers that remember whether a port is open.
#include "platform/port.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <atomic>

#include "platform/backend.h"
#include "platform/rig.h"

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

// The device of a port, from the environment or the usual Linux name.
void PortDeviceName(int kind, int index, char* out, size_t cap) {
    char variable[32];
    snprintf(variable, sizeof variable, "KEYLOG_%s%d", kind == PortLpt ? "LPT" : "COM", index);
    const char* given = getenv(variable);
    if (given && *given) snprintf(out, cap, "%s", given);
    else if (kind == PortLpt) snprintf(out, cap, "/dev/parport%d", index - 1);
    else snprintf(out, cap, "/dev/ttyS%d", index - 1);
}

// True when a COM port's device is the radio's serial port: the same name, or the same device by
// another name (a link such as /dev/serial/by-id/...).
bool PortSharesRadio(int kind, int index) {
    if (kind != PortCom) return false;
    RigSettings radio;
    char why[200], device[256];
    if (!RigSettingsFromEnvironment("KEYLOG", &radio, why, sizeof why) || !radio.port[0]) return false;
    PortDeviceName(kind, index, device, sizeof device);
    if (strcmp(device, radio.port) == 0) return true;
    struct stat mine, theirs;
    return stat(device, &mine) == 0 && stat(radio.port, &theirs) == 0 && S_ISCHR(mine.st_mode) &&
           S_ISCHR(theirs.st_mode) && mine.st_rdev == theirs.st_rdev;
}
