// What the core calls in qralog/files: the start-up screens, the log editor, the quit dialog and the
// side file of the QSOs' frequencies.
#pragma once
#include <stdint.h>

namespace qra {

// The start-up: title, memory check, station list, settings, own call, old log, sent number, date.
// Afterwards the records of state.h are ready for the operating screen.
void StartUp();
// Alt+E: the log editor (only called with at least one QSO in memory); rewrites the log after a change.
void EditLog();
// Alt+Q / Alt+X: returns only when the operator declines; otherwise the program ends.
void QuitDialog();
// Keeps the frequency of a QSO just logged (its QraLogEntry text); 0 keeps "none", so an older QSO
// with the same key is not taken for it. False when the side file cannot be written.
bool KeepQsoFrequency(const char* entry, uint64_t hz);

}  // namespace qra
