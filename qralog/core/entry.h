// The entry line on row 21: the call and received fields, the key table and the dispatch of every key.
#pragma once

namespace qra {

// A per-character key handler.
typedef void (*KeyHandler)();

// Handlers by character code, filled by BuildKeyTable; codes without one do nothing.
extern KeyHandler EntryKeyTable[256];

// Fills EntryKeyTable.
void BuildKeyTable();
// Reads one key (the clock ticks while none is waiting) and carries out its effect.
void DispatchKey();
// Enter: moves between the fields, expands an abbreviation, or asks for the QSO to be logged.
void EnterKey();
// F12: as Enter without expanding an abbreviation.
void F12Key();
// 2 x (received field not empty) + (call field not empty).
int EntryState();
// True for a call of more than 3 characters with a letter and a digit or "?"; a longer call
// without them shows "CALL?" at column 46 of row 21.
bool IsValidCall();
// Replaces the call by the station-list call whose key is its first three characters.
void ExpandAbbreviation();
// Makes the active field's window current (blue on light grey) with the cursor at its position.
void RestoreCursor();
// Redraws the call field window (its text followed by blanks).
void DrawCallField();
// Redraws the received field window.
void DrawRcvdField();

}  // namespace qra
