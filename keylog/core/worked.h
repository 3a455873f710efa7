// The worked table and the duplicate and partial check of the call being typed.
#pragma once

// Looks up an 8-character key; true when found. pos gets the place found or the place to insert.
bool FindWorked(const char* key8, int* pos);
// Inserts the key with no band flags at its sorted place pos (from FindWorked); false when memory ran out.
bool InsertWorked(const char* key8, int pos);
// Empties the worked table.
void ClearWorked();
// Clears every band flag (a new tour lets every station be worked again).
void ClearWorkedFlags();
// Pads or cuts a call to the 8-character key (NUL-terminated, 9 bytes).
void WorkedKey(const char* call, char key8[9]);
// Redraws the partial-check area and the duplicate marker for the call-sign field.
void CheckDupe();
// Alt+D: lists every kept QSO with the typed call.
void ListCall();
