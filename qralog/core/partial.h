// The partial check of the call being typed, the duplicate display, Alt+D and the help panel.
#pragma once

namespace qra {

// Lists the worked stations whose call part holds the typed call and flags a duplicate.
void PartialCheck();
// Alt+D: every QSO in memory with the typed call, on any band.
void CheckCallList();
// Alt+H: shows or hides the help panel.
void ToggleHelp();
// Clears the partial-check area (columns 58-80, rows 2-20) to blue.
void ClearPartialArea();

}  // namespace qra
