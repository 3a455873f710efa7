// keylog's radio: the line at column 25 of row 11, the free row of the band panel between the 28 MHz
// line and the totals; the radio's mode does not change keylog's, which is chosen at start.
#include "keylog/core/radio.h"

#include <stdio.h>

#include "console/radio.h"
#include "keylog/core/entry.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/state.h"
#include "keylog/store/qsofreq.h"
#include "platform/program.h"
#include "platform/rig.h"

enum { RadioLineCol = 25, RadioLineRow = 11 };

// Starts the radio for real-time operation only.
void StartRadio() {
    if (Station.isOperating) RigStart("KEYLOG");
}

// Shows the reading and follows the radio into another band; true when the band changed.
bool FollowRadio() {
    RigReading now = RigCurrent();
    if (now.link == RigOff) return false;
    if (RadioShowLine(now, RadioLineCol, RadioLineRow)) PlaceEntryCursor();
    RadioMove move = RadioTrackLook(now);
    if (move.band == 0 || move.band == Station.band) return false;
    SetBand(move.band);
    return true;
}

// Tunes the radio to the band's last frequency, or 25 kHz above its lower edge.
void TuneRadioToBand(int band) {
    if (RigCurrent().link == RigOff) return;
    RigTune(RadioTuneHz(band));
}

// Appends the QSO's frequency (0 when the radio was not on its band) to the side file.
void KeepRadioFrequency(const char* entry) {
    if (RigCurrent().link == RigOff) return;
    if (!KeepQsoFrequency(entry, Station.modeCode, RadioQsoHz(Station.band))) {
        static bool noted;
        if (!noted) ProgramAfterExitNote("the frequency of a QSO could not be written to the .frq file");
        noted = true;
    }
}
