// The entry line: the call-sign and received-number fields, the key tables and DispatchKey.
#pragma once

// A per-character key action.
typedef void (*KeyAction)();

// Actions by character code, built once at start; empty codes do nothing.
extern KeyAction EntryKeyTable[256];

// Fills EntryKeyTable.
void BuildKeyTable();
// Reads one key (refreshing the clock while waiting in operating) and carries out its effect.
void DispatchKey();
// The entry state 0-7: 4 x CqMode + 2 x (received field filled) + (call field filled).
int ComputeEntryState();
// True when the call holds a letter and a digit (or "?"); otherwise shows "CALL?".
bool CheckCall();
// Replaces a 1-3 character call-sign field by the station list's call for that short code.
void ExpandAbbreviation();
// Sets CqMode and redraws its indicator in style DRAV.
void SetCqMode(bool on);
// Steps the current band down (-1) or up (+1), asks for a redraw and tunes the radio there.
void ChangeBand(int direction);
// Makes band (1-6) the current band and asks for a redraw (the band keys and the radio).
void SetBand(int band);
// Makes a field active with the cursor after its text (and redraws it).
void ActivateField(int field);
// Redraws the call-sign field window.
void DrawCallField();
// Redraws the received-number field window.
void DrawRcvdField();
// Runs the key-table action of a code (the senders use it for keys typed while keying).
void RunKeyAction(int code);
