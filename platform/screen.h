// The virtual 80x25 text screen: the one screen model both programs draw into.
//
// It behaves like the PC text screen of a DOS program: a current window to
// which positions, writing and clearing are relative, a text attribute made of
// a foreground colour (0-15), a background colour (0-7) and a blink bit, and a
// cursor. Writing into the last cell of a window scrolls that window up one
// row. Every byte 0-255 is a glyph of code page 866: nothing written here is a
// control code. The terminal backend shows the cells; tests read them.
#pragma once
#include <stdint.h>

enum { ScreenCols = 80, ScreenRows = 25 };

// One character cell: a CP866 byte and a PC attribute (bits 0-3 foreground,
// bits 4-6 background, bit 7 blink).
struct ScreenCell {
    uint8_t ch;
    uint8_t attr;
};

// Cursor shapes the programs ask for.
enum ScreenCursorShape { CursorHidden = 0, CursorUnderline = 1, CursorBlock = 2 };

// The screen and its drawing state.
struct ScreenState {
    ScreenCell cells[ScreenRows][ScreenCols]; // row-major, [row-1][col-1]
    uint8_t left, top, right, bottom;         // current window, 1-based screen coordinates
    uint8_t attr;                             // attribute of the next write or clear
    uint8_t x, y;                             // cursor, 1-based inside the window
    uint8_t cursorShape;                      // a ScreenCursorShape
    uint32_t version;                         // bumped on every change, so a backend knows to redraw
};
extern ScreenState Screen;

// Clears the whole screen to light grey on black with the full-screen window.
void ScreenInit();
// Sets the current window; a rectangle that does not fit or is inverted is ignored.
void ScreenWindow(int left, int top, int right, int bottom);
// Sets the foreground colour; above 15 means blinking colour (c & 15).
void ScreenTextColor(int color);
// Sets the background colour (low three bits only).
void ScreenTextBackground(int color);
// Fills the current window with spaces in the current attribute; cursor to (1,1).
void ScreenClear();
// Clears from the cursor to the end of its window row.
void ScreenClearEol();
// Moves the cursor inside the current window; positions outside it are ignored.
void ScreenGotoXY(int x, int y);
// Cursor column inside the current window.
int ScreenWhereX();
// Cursor row inside the current window.
int ScreenWhereY();
// Writes one glyph at the cursor and advances it, wrapping and scrolling.
void ScreenPutChar(uint8_t ch);
// Writes len glyphs at the cursor.
void ScreenWrite(const char* text, int len);
// Writes a NUL-terminated text at the cursor.
void ScreenWriteText(const char* text);
// Ends the line: cursor to column 1 of the next row, scrolling at the bottom.
void ScreenNewLine();
// Scrolls the current window up one row, clearing its bottom row.
void ScreenScrollUp();
// Sets the cursor shape.
void ScreenSetCursor(int shape);

// Text of one screen row (1-25), columns from..to (1-80), into out (to-from+2 bytes).
void ScreenRowText(int row, int from, int to, char* out);
// Attribute of one screen cell.
uint8_t ScreenAttrAt(int col, int row);
// Character of one screen cell.
uint8_t ScreenCharAt(int col, int row);
