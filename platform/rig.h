// The radio: the frequency and mode the transceiver is on, read over its CAT line.
//
// A driver reads the radio where the program cannot see it (the Hamlib driver in a process of its own,
// the headless stand-in from a timeline) and, at each look, publishes the last reading it has. The
// programs only look at that reading and ask for tuning; neither ever waits for the radio.
#pragma once
#include <stdint.h>

// How the radio answers.
enum RigLink {
    RigOff = 0,        // no radio is set up
    RigWaiting = 1,    // set up, no answer yet since the start
    RigNoAnswer = 2,   // cannot be opened or stopped answering; the driver keeps trying
    RigAnswering = 3,  // the reading is current
};

// The radio's mode, as far as the loggers tell modes apart.
enum RigModeKind { RigModeOther = 0, RigModeCw = 1, RigModeSb = 2 };

// The last reading.
struct RigReading {
    int link;       // a RigLink
    uint64_t hz;    // the frequency in Hz, 0 when not known
    int mode;       // a RigModeKind
    uint64_t atMs;  // when the radio gave it (ClockMs), for its age
};

// A reading older than this is stamped on no QSO: the radio may have moved since.
enum { RigFreshMs = 2000 };
// The highest frequency a reading may give: above it (or at 0) the radio's answer is no answer.
static const uint64_t RigHighestHz = 3000000000ull;

// Where the radio is: the settings a program reads from its environment.
struct RigSettings {
    int model;       // the Hamlib model number (1 the dummy radio, 2 a rigctld on the network)
    char port[256];  // a serial device, or host:port for model 2; "" for the driver's default
    int speed;       // serial speed in baud, 0 for the model's default
};

// The driver behind the radio: set once by the program (Hamlib) or a test (the stand-in).
struct RigDriver {
    bool (*start)(const RigSettings* settings);  // starts reading the radio; false when it cannot at all
    void (*tune)(uint64_t hz);                   // queues a tuning request; never waits
    void (*refresh)();                           // brings the reading up to date; never waits
    void (*stop)();                              // stops reading the radio
    // Asks the radio to key (on) or release its transmitter through CAT and waits at most waitMs for it
    // to take the request: the microseconds it took, or -1 when it did not take it in time. Unlike the
    // other entries it may be called from the voice keyer's thread, and it waits (never the main loop).
    int64_t (*ptt)(bool on, int waitMs);
};

// Picks the driver RigStart uses; null for none (no radio can be set up then).
void RigUseDriver(const RigDriver* driver);
// True when the driver can key the transmitter through CAT.
bool RigCanPtt();
// PTT through the radio's CAT: asks for on or off and waits at most waitMs for the radio to take it;
// the microseconds it took, -1 when it did not (or no radio runs). Callable from a thread of its own.
int64_t RigPtt(bool on, int waitMs);
// How many PTT-on requests the radio did not take in time (counts up), for the one line that tells it.
unsigned RigPttRefusals();
// Reads <prefix>_RIG_MODEL, <prefix>_RIG_PORT and <prefix>_RIG_SPEED; false when no model is set.
// A malformed value gives a one-line reason in why (the radio then stays off).
bool RigSettingsFromEnvironment(const char* prefix, RigSettings* out, char* why, int whyCap);
// Starts the radio the environment names under prefix ("KEYLOG", "QRALOG"); false when none is set
// up (a setting that cannot be used is noted for after the exit).
bool RigStart(const char* prefix);
// Stops the radio; the reading goes back to RigOff.
void RigStop();
// The last reading; never waits.
RigReading RigCurrent();
// Asks the radio to move to hz; never waits (nothing when no radio is set up).
void RigTune(uint64_t hz);
// How long a key wait may last with a radio set up: at most a fifth of a second, so its readings
// show five times a second; without a radio the wait asked for.
int RigIdleWaitMs(int ms);
// Publishes a reading taken now (for the drivers, from their refresh and tune); an answer of 0 Hz or
// above RigHighestHz is published as no answer.
void RigPublish(int link, uint64_t hz, int mode);
// The same for a reading taken at atMs (ClockMs) that reached the program only now.
void RigPublishAt(int link, uint64_t hz, int mode, uint64_t atMs);
// The frequency in Hz of a radio's answer in Hz as a floating-point number; false, and *hz 0, when it is
// no frequency at all (NaN, infinite, 0 or negative) or above RigHighestHz.
bool RigHzOfAnswer(double answer, uint64_t* hz);
// True when the reading is an answer at most RigFreshMs old at nowMs.
bool RigReadingIsFresh(const RigReading& reading, uint64_t nowMs);
// A reading as one 64-bit value (hz << 4 | mode << 2 | link), so it passes between processes whole
// through one atomic; and back.
uint64_t RigPackReading(int link, uint64_t hz, int mode);
RigReading RigUnpackReading(uint64_t packed);

/* --------------------------------------------------------- amateur bands */

// The six HF contest bands by index 1-6 (1.8, 3.5, 7, 14, 21, 28 MHz), with their edges in kHz: the
// widest of the three IARU regions, so a QSO anywhere in an amateur band keeps its frequency.
enum { RigBandCount = 6 };
// The band index of a frequency, 0 when it lies in none of the six bands.
int RigBandOfHz(uint64_t hz);
// The lower edge of a band 1-6 in Hz (1800 kHz, 3500 kHz, ...).
uint64_t RigBandLowHz(int band);
// The frequency text "14025.0" (kHz, one decimal) of hz.
void RigKhzText(uint64_t hz, char* out, int cap);
