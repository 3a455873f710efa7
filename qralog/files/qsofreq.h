// The frequency each logged QSO was made on, kept beside the log in its base name + ".frq".
#pragma once
#include <stdint.h>

namespace qra {

// The frequency of QSO i of the in-memory log (1-based) in Hz, 0 when none is known.
uint64_t QsoFrequencyHz(int i);
// The frequency of the QSO of a QraLogEntry text, 0 when none is known.
uint64_t QsoFrequencyOfEntry(const char* entry);

}  // namespace qra
