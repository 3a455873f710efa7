// The radio's last reading, the driver behind it, its settings from the environment, and the
// amateur band edges the loggers follow.
#include "platform/rig.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "platform/clock.h"
#include "platform/program.h"

// The radio as the programs see it.
struct RigState {
    const RigDriver* driver;  // the driver RigStart uses, null for none
    bool started;             // RigStart set a radio up (it may not answer)
    RigReading reading;       // the last reading the driver published
};
static RigState Rig = {nullptr, false, {RigOff, 0, RigModeOther, 0}};
// PTT-on requests the radio did not take in time; counted in the voice keyer's thread, read by the keyer.
static std::atomic<unsigned> RigRefusedPtt{0};

// Longest key wait with a radio set up: five looks at its reading a second.
enum { RigLookMs = 200 };

/* --------------------------------------------------------------- reading */

// Packs a reading into one value.
uint64_t RigPackReading(int link, uint64_t hz, int mode) {
    return (hz & 0x0FFFFFFFFFFFFFFFull) << 4 | (uint64_t)(mode & 3) << 2 | (uint64_t)(link & 3);
}

// Unpacks a reading.
RigReading RigUnpackReading(uint64_t packed) { return {(int)(packed & 3), packed >> 4, (int)(packed >> 2 & 3), 0}; }

// Publishes a reading taken at atMs; an answer that is no frequency is no answer.
void RigPublishAt(int link, uint64_t hz, int mode, uint64_t atMs) {
    if (link == RigAnswering && (hz == 0 || hz > RigHighestHz)) Rig.reading = {RigNoAnswer, 0, RigModeOther, atMs};
    else Rig.reading = {link, hz, mode, atMs};
}

// The monotonic clock the readings are stamped with; 0 before a backend is installed (a radio
// driven on its own, without a program around it).
static uint64_t RigNowMs() { return Platform.monoMs ? ClockMs() : 0; }

// Publishes a reading taken now.
void RigPublish(int link, uint64_t hz, int mode) { RigPublishAt(link, hz, mode, RigNowMs()); }

// The frequency of an answer: a number of Hz above 0 and at most RigHighestHz (NaN fails both tests).
bool RigHzOfAnswer(double answer, uint64_t* hz) {
    *hz = 0;
    if (!(answer > 0.5) || !(answer <= (double)RigHighestHz)) return false;
    *hz = (uint64_t)(answer + 0.5);
    return true;
}

// An answer no older than RigFreshMs.
bool RigReadingIsFresh(const RigReading& reading, uint64_t nowMs) {
    return reading.link == RigAnswering && reading.atMs <= nowMs && nowMs - reading.atMs <= RigFreshMs;
}

// The last reading; the driver brings it up to date first.
RigReading RigCurrent() {
    if (Rig.started && Rig.driver) Rig.driver->refresh();
    return Rig.reading;
}

// Queues a tuning request with the driver.
void RigTune(uint64_t hz) {
    if (Rig.started && Rig.driver && hz > 0) Rig.driver->tune(hz);
}

// The driver's CAT PTT, if it has one.
bool RigCanPtt() { return Rig.driver && Rig.driver->ptt; }

// Keys or releases the transmitter through the driver; a refused PTT-on is counted.
int64_t RigPtt(bool on, int waitMs) {
    int64_t took = RigCanPtt() ? Rig.driver->ptt(on, waitMs) : -1;
    if (on && took < 0) RigRefusedPtt.fetch_add(1);
    return took;
}

// The count of refused PTT-on requests.
unsigned RigPttRefusals() { return RigRefusedPtt.load(); }

// A fifth of a second at most while a radio is set up.
int RigIdleWaitMs(int ms) { return Rig.started && ms > RigLookMs ? RigLookMs : ms; }

/* --------------------------------------------------------------- set-up */

// Picks the driver.
void RigUseDriver(const RigDriver* driver) { Rig.driver = driver; }

// A whole decimal number in 1..max from text; false for anything else.
static bool ParseNumber(const char* text, long max, long* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (errno || *end || v < 1 || v > max) return false;
    *out = v;
    return true;
}

// Reads the radio's three settings; false when no model is set or a value cannot be used.
bool RigSettingsFromEnvironment(const char* prefix, RigSettings* out, char* why, int whyCap) {
    char name[64];
    memset(out, 0, sizeof *out);
    if (why && whyCap > 0) why[0] = 0;
    snprintf(name, sizeof name, "%s_RIG_MODEL", prefix);
    const char* model = getenv(name);
    if (!model || !*model) return false;
    long v = 0;
    if (!ParseNumber(model, 999999, &v)) {
        if (why) snprintf(why, (size_t)whyCap, "%s=%s is not a Hamlib model number: no radio", name, model);
        return false;
    }
    out->model = (int)v;
    snprintf(name, sizeof name, "%s_RIG_PORT", prefix);
    const char* port = getenv(name);
    if (port) snprintf(out->port, sizeof out->port, "%s", port);
    snprintf(name, sizeof name, "%s_RIG_SPEED", prefix);
    const char* speed = getenv(name);
    if (speed && *speed) {
        if (!ParseNumber(speed, 10000000, &v)) {
            if (why) snprintf(why, (size_t)whyCap, "%s=%s is not a speed in baud: no radio", name, speed);
            return false;
        }
        out->speed = (int)v;
    }
    return true;
}

// Starts the radio of the environment; a setting that cannot be used shows as no answer for the run.
bool RigStart(const char* prefix) {
    if (Rig.started) return true;
    RigSettings settings;
    char why[200];
    bool set = RigSettingsFromEnvironment(prefix, &settings, why, sizeof why);
    if (!set && !why[0]) return false;
    Rig.started = true;
    RigPublish(RigWaiting, 0, RigModeOther);
    if (!set || !Rig.driver) {
        if (set) snprintf(why, sizeof why, "this build has no radio support: %s_RIG_MODEL ignored", prefix);
        ProgramAfterExitNote(why);
        RigPublish(RigNoAnswer, 0, RigModeOther);
        return true;
    }
    if (!Rig.driver->start(&settings)) RigPublish(RigNoAnswer, 0, RigModeOther);
    return true;
}

// Stops the driver and forgets the radio.
void RigStop() {
    if (!Rig.started) return;
    if (Rig.driver) Rig.driver->stop();
    Rig.started = false;
    RigPublish(RigOff, 0, RigModeOther);
}

/* --------------------------------------------------------- amateur bands */

// The band edges in kHz, by band index 1-6: each the widest of IARU regions 1, 2 and 3.
static const struct {
    uint32_t lowKhz, highKhz;
} RigBands[RigBandCount + 1] = {
    {0, 0}, {1800, 2000}, {3500, 4000}, {7000, 7300}, {14000, 14350}, {21000, 21450}, {28000, 29700},
};

// The band a frequency lies in, edges included; 0 for none.
int RigBandOfHz(uint64_t hz) {
    for (int b = 1; b <= RigBandCount; b++)
        if (hz >= (uint64_t)RigBands[b].lowKhz * 1000 && hz <= (uint64_t)RigBands[b].highKhz * 1000) return b;
    return 0;
}

// The lower edge of a band in Hz.
uint64_t RigBandLowHz(int band) {
    return band >= 1 && band <= RigBandCount ? (uint64_t)RigBands[band].lowKhz * 1000 : 0;
}

// kHz with one decimal, rounded to the nearest 100 Hz.
void RigKhzText(uint64_t hz, char* out, int cap) {
    uint64_t tenths = (hz + 50) / 100;
    snprintf(out, (size_t)cap, "%llu.%llu", (unsigned long long)(tenths / 10), (unsigned long long)(tenths % 10));
}
