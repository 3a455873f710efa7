// The frequency each logged QSO was made on, kept beside the log in its base name + ".frq".
#pragma once
#include <stdint.h>

namespace qra {

// The frequency of QSO i of the in-memory log (1-based) in Hz, 0 when none is known.
uint64_t QsoFrequencyHz(int i);
// Keeps the frequency of a QSO just logged (its QraLogEntry text); 0 keeps "none", so an older QSO
// with the same key is not taken for it. False when the side file cannot be written.
bool KeepQsoFrequency(const char* entry, uint64_t hz);

}  // namespace qra
