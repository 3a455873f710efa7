// Windows of the screen: open a cleared coloured window, reset the screen, write a text at a place.
#pragma once

// Makes the rectangle the current window in the two colours, clears it; cursor to (1,1).
void OpenWindow(int left, int top, int right, int bottom, int background, int foreground);
// The whole screen as one window, light grey on black, cleared.
void ResetScreen();
// Writes a text (at most 255 characters) at (column,row) of the current window in a text colour.
void WriteAt(int column, int row, int colour, const char* text);
// The log refused a QSO: "DISK WRITING ERROR " and the code on a reset screen for 3000 ms, then the
// end with a non-zero code and the unsaved log line on standard error.
[[noreturn]] void StopOnDiskWritingError(int code, const char* line);
