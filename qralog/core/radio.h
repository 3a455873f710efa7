// qralog and the radio: the frequency on the band panel, the band and mode following the radio, the
// band keys tuning it, and the frequency each QSO keeps.
#pragma once

namespace qra {

// Starts the radio of QRALOG_RIG_MODEL, when one is set.
void StartRadio();
// A look at the radio from the key wait: its line shown, a move into the other band or mode followed
// as the band and mode keys do it; true when either changed.
bool FollowRadio();
// A band key moved to band: the radio is asked to go there.
void TuneRadioToBand(int band);
// Keeps the frequency of the QSO just logged (its QraLogEntry text) in the side file.
void KeepRadioFrequency(const char* entry);

}  // namespace qra
