// The radio as both loggers use it: a move of the dial into another band is followed once, so a band
// key that tunes the radio is never undone by a reading taken before the radio got there.
#include "console/radio.h"

#include <stdio.h>
#include <string.h>

#include "platform/clock.h"
#include "platform/program.h"
#include "platform/screen.h"

RadioTrackState RadioTrack;

// Offset above a band's lower edge where a band key tunes first.
enum { RadioFirstOffsetHz = 25000 };

// Remembers the frequency of its band and reports a move into another band or mode.
RadioMove RadioTrackLook(const RigReading& reading) {
    RadioMove move = {0, RigModeOther};
    if (reading.link != RigAnswering) return move;
    int band = RigBandOfHz(reading.hz);
    if (band != 0) {
        RadioTrack.lastHz[band] = reading.hz;
        if (band != RadioTrack.band) move.band = band;
        RadioTrack.band = band;
    }
    if (reading.mode != RigModeOther && reading.mode != RadioTrack.mode) {
        move.mode = reading.mode;
        RadioTrack.mode = reading.mode;
    }
    return move;
}

// The band's last frequency, else its lower edge + 25 kHz.
uint64_t RadioTuneHz(int band) {
    if (band < 1 || band > RigBandCount) return 0;
    if (RadioTrack.lastHz[band]) return RadioTrack.lastHz[band];
    return RigBandLowHz(band) + RadioFirstOffsetHz;
}

// Tunes the radio to the band's last frequency, or 25 kHz above its lower edge (RigTune does nothing
// without a radio).
void RadioTuneToBand(int band) { RigTune(RadioTuneHz(band)); }

// Keeps the QSO's frequency (0 when the radio was not on its band).
void RadioKeepFrequency(bool (*keep)(const char* entry, uint64_t hz), const char* entry, int band) {
    static bool noted;
    if (RigCurrent().link == RigOff || keep(entry, RadioQsoHz(band)) || noted) return;
    ProgramAfterExitNote("the frequency of a QSO could not be written to the .frq file");
    noted = true;
}

// The radio's frequency when it answers within the QSO's band, from a reading of the last 2 s.
uint64_t RadioQsoHz(int band) {
    RigReading now = RigCurrent();
    if (!RigReadingIsFresh(now, ClockMs()) || RigBandOfHz(now.hz) != band) return 0;
    return now.hz;
}

// The line's text: nothing before the first answer, "RIG: no answer", or the frequency in kHz.
static void RadioLineText(const RigReading& reading, char out[RadioLineWidth + 1]) {
    char khz[24];
    if (reading.link == RigNoAnswer) {
        snprintf(out, RadioLineWidth + 1, "%-*s", (int)RadioLineWidth, "RIG: no answer");
    } else if (reading.link == RigAnswering) {
        RigKhzText(reading.hz, khz, sizeof khz);
        snprintf(out, RadioLineWidth + 1, "%7s kHz%*s", khz, (int)RadioLineWidth, "");
    } else {
        snprintf(out, RadioLineWidth + 1, "%*s", (int)RadioLineWidth, "");
    }
}

// Draws the line where the screen shows anything else (a dialog may have covered it).
bool RadioShowLine(const RigReading& reading, int col, int row) {
    char want[RadioLineWidth + 1], shown[RadioLineWidth + 2];
    RadioLineText(reading, want);
    ScreenRowText(row, col, col + RadioLineWidth - 1, shown);
    bool same = memcmp(want, shown, RadioLineWidth) == 0;
    for (int i = 0; same && i < RadioLineWidth; i++) same = ScreenAttrAt(col + i, row) == 0x17;
    if (same) return false;
    ScreenWindow(col, row, col + RadioLineWidth, row);  // a cell wider: the last write must not scroll
    ScreenTextBackground(1);
    ScreenTextColor(7);
    ScreenGotoXY(1, 1);
    ScreenWrite(want, RadioLineWidth);
    return true;
}
