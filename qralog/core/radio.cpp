// qralog's radio: the line at column 25 of row 10, the free row of the band panel above the totals.
// CW or reverse CW on the radio gives CW, USB, LSB or AM gives SB; other modes change nothing.
#include "qralog/core/radio.h"

#include "console/radio.h"
#include "platform/rig.h"
#include "qralog/core/entry.h"
#include "qralog/core/files.h"
#include "qralog/core/opscreen.h"
#include "qralog/core/state.h"

namespace qra {

enum { RadioLineCol = 25, RadioLineRow = 10 };

// Starts the radio.
void StartRadio() { RigStart("QRALOG"); }

// Shows the reading and follows the radio into the other band or mode; true when either changed.
bool FollowRadio() {
    RigReading now = RigCurrent();
    if (now.link == RigOff) return false;
    if (RadioShowLine(now, RadioLineCol, RadioLineRow)) RestoreCursor();
    RadioMove move = RadioTrackLook(now);
    bool moved = false;
    if ((move.band == 1 || move.band == 2) && move.band != QraStation.band) {
        QraStation.band = move.band;
        ShowBand();
        moved = true;
    }
    int mode = move.mode == RigModeCw ? ModeCw : move.mode == RigModeSb ? ModeSb : 0;
    if (mode != 0 && mode != QraStation.mode) {
        QraStation.mode = mode;
        ShowMode();
        moved = true;
    }
    return moved;
}

// Tunes the radio to the band's last frequency, or 25 kHz above its lower edge.
void TuneRadioToBand(int band) { RadioTuneToBand(band); }

// Appends the QSO's frequency (0 when the radio was not on its band) to the side file.
void KeepRadioFrequency(const char* entry) {
    RadioKeepFrequency(KeepQsoFrequency, entry, QraStation.band == 1 ? 1 : 2);
}

}  // namespace qra
