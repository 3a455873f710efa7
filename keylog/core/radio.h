// keylog and the radio: the frequency on the band panel, the band following the dial, the band keys
// tuning it, and the frequency each QSO keeps.
#pragma once

// Starts the radio of KEYLOG_RIG_MODEL in OPERATING operation (a log typed in afterwards has no radio).
void StartRadio();
// A look at the radio from the key wait: its line shown, a move into another band followed as the
// band keys do it (the redraw and the duplicate check run); true when the band changed.
bool FollowRadio();
// A band key moved to band: the radio is asked to go there.
void TuneRadioToBand(int band);
// Keeps the frequency of the QSO just logged (its LogEntry text) in the side file.
void KeepRadioFrequency(const char* entry);
