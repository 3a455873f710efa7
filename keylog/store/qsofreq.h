// The frequency each logged QSO was made on, kept beside the log in LogBaseName + ".frq".
#pragma once
#include <stdint.h>

// The frequency of QSO i of the QsoTable (1-based) in Hz, 0 when none is known.
uint64_t QsoFrequencyHz(int i);
// The frequency of a QSO given by its fields (date text "DEC.23", ModeCode, BandIndex, time "12:05",
// sent exchange), as a log line read back gives them; 0 when none is known.
uint64_t QsoFrequencyOf(const char* dateText, int modeCode, int band, const char* timeText, const char* sentText);
// Keeps the frequency of a QSO just logged (its LogEntry text and ModeCode); 0 keeps "none", so an
// older QSO with the same key is not taken for it. False when the side file cannot be written.
bool KeepQsoFrequency(const char* entry, int modeCode, uint64_t hz);
