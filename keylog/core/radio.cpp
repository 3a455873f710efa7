// keylog's radio: the line at column 25 of row 11, the free row of the band panel between the 28 MHz
// line and the totals; the radio's mode does not change keylog's, which is chosen at start.
#include "keylog/core/radio.h"

#include "console/radio.h"
#include "keylog/core/entry.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/state.h"
#include "keylog/store/qsofreq.h"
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
void TuneRadioToBand(int band) { RadioTuneToBand(band); }

// The QSO's entry with the mode it was logged in, as the side file keys it.
static bool KeepEntryFrequency(const char* entry, uint64_t hz) { return KeepQsoFrequency(entry, Station.modeCode, hz); }

// Appends the QSO's frequency (0 when the radio was not on its band) to the side file.
void KeepRadioFrequency(const char* entry) { RadioKeepFrequency(KeepEntryFrequency, entry, Station.band); }
