// The one-line input field for an upper-case text of at most 12 characters.
#pragma once

// Capacity of the text the field edits (the caller's array holds one byte more).
enum { FieldCapacity = 12 };

// Edits text at (column,row) in up to width characters; returns on Enter with a non-empty
// text, leaving the one-row field window current. Alt+X resets the screen and ends the program.
void EditField(int column, int row, int width, int background, int foreground, char text[FieldCapacity + 1]);
// The own call at (34,8), 8 wide: EditField until the call holds more than spaces; it is kept trimmed.
void EditOwnCall(int background, int foreground, char text[FieldCapacity + 1]);
