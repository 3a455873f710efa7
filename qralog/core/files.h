// What the core calls in qralog/files: the start-up screens, the log editor and the quit dialog.
#pragma once

namespace qra {

// The start-up: title, memory check, station list, settings, own call, old log, sent number, date.
// Afterwards the records of state.h are ready for the operating screen.
void StartUp();
// Alt+E: the log editor (only called with at least one QSO in memory); rewrites the log after a change.
void EditLog();
// Alt+Q / Alt+X: returns only when the operator declines; otherwise the program ends.
void QuitDialog();

}  // namespace qra
