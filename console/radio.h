// What both programs make of the radio's reading (platform/rig.h): the line that shows it, the band
// and mode it moves to, where a band key tunes it, and the frequency a QSO keeps.
#pragma once
#include <stdint.h>

#include "platform/rig.h"

// What the programs remember of the radio during a run.
struct RadioTrackState {
    int band;                           // band 1-6 the radio was last seen in, 0 before (a move into
                                        // another band is followed; staying in one is not)
    int mode;                           // the RigModeKind last seen, RigModeOther before
    uint64_t lastHz[RigBandCount + 1];  // the last frequency seen on each band in this run, 0 none
};
extern RadioTrackState RadioTrack;

// What a look at the reading found: the band (1-6) the radio moved into, or 0; the mode (CW or SB)
// it changed to, or RigModeOther.
struct RadioMove {
    int band;
    int mode;
};

// Width of the radio's line on the screen: "RIG: no answer" or "14025.0 kHz".
enum { RadioLineWidth = 14 };

// Takes a reading: remembers its band's frequency and says where the radio moved.
RadioMove RadioTrackLook(const RigReading& reading);
// Where a band key tunes the radio: the band's last frequency in this run, else its lower edge + 25 kHz.
uint64_t RadioTuneHz(int band);
// A band key moved to band: the radio, when one is set up, is asked to go there.
void RadioTuneToBand(int band);
// Appends a QSO's frequency to the side file with keep (nothing without a radio); a file that cannot
// be written is noted once for after the exit.
void RadioKeepFrequency(bool (*keep)(const char* entry, uint64_t hz), const char* entry, int band);
// The frequency a QSO logged now on band keeps: the radio's when it answers on that band with a reading
// at most RigFreshMs old, else 0.
uint64_t RadioQsoHz(int band);
// Shows the reading in the 14 cells from (col,row), light grey on blue, when they show something else
// (the cell after them must be free too: the window holds it); true when it drew.
bool RadioShowLine(const RigReading& reading, int col, int row);
