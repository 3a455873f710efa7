// The virtual 80x25 text screen with DOS window semantics.
#include "platform/screen.h"

#include <string.h>

ScreenState Screen;

/* ---------------------------------------------------------------- helpers */

// Width of the current window.
static int WindowWidth() { return Screen.right - Screen.left + 1; }

// Height of the current window.
static int WindowHeight() { return Screen.bottom - Screen.top + 1; }

// The cell at a window position.
static ScreenCell* CellAt(int x, int y) {
    return &Screen.cells[Screen.top + y - 2][Screen.left + x - 2];
}

/* ------------------------------------------------------------ state setup */

// Clears the whole screen to light grey on black with the full-screen window.
void ScreenInit() {
    Screen.left = 1;
    Screen.top = 1;
    Screen.right = ScreenCols;
    Screen.bottom = ScreenRows;
    Screen.attr = 0x07;
    Screen.cursorShape = CursorUnderline;
    ScreenClear();
}

// Sets the current window; a rectangle that does not fit or is inverted is ignored.
void ScreenWindow(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > ScreenCols || bottom > ScreenRows) return;
    if (left > right || top > bottom) return;
    Screen.left = (uint8_t)left;
    Screen.top = (uint8_t)top;
    Screen.right = (uint8_t)right;
    Screen.bottom = (uint8_t)bottom;
    Screen.x = 1;
    Screen.y = 1;
    Screen.version++;
}

// Sets the foreground colour; above 15 means blinking colour (c & 15).
void ScreenTextColor(int color) {
    uint8_t blink = color > 15 ? 0x80 : 0;
    Screen.attr = (uint8_t)((Screen.attr & 0x70) | blink | (color & 0x0F));
}

// Sets the background colour (low three bits only).
void ScreenTextBackground(int color) {
    Screen.attr = (uint8_t)((Screen.attr & 0x8F) | ((color & 7) << 4));
}

/* ----------------------------------------------------------------- output */

// Fills the current window with spaces in the current attribute; cursor to (1,1).
void ScreenClear() {
    for (int y = 1; y <= WindowHeight(); y++)
        for (int x = 1; x <= WindowWidth(); x++) *CellAt(x, y) = ScreenCell{' ', Screen.attr};
    Screen.x = 1;
    Screen.y = 1;
    Screen.version++;
}

// Clears from the cursor to the end of its window row.
void ScreenClearEol() {
    for (int x = Screen.x; x <= WindowWidth(); x++) *CellAt(x, Screen.y) = ScreenCell{' ', Screen.attr};
    Screen.version++;
}

// Moves the cursor inside the current window; positions outside it are ignored.
void ScreenGotoXY(int x, int y) {
    if (x < 1 || y < 1 || x > WindowWidth() || y > WindowHeight()) return;
    Screen.x = (uint8_t)x;
    Screen.y = (uint8_t)y;
    Screen.version++;
}

// Cursor column inside the current window.
int ScreenWhereX() { return Screen.x; }

// Cursor row inside the current window.
int ScreenWhereY() { return Screen.y; }

// Scrolls the current window up one row, clearing its bottom row.
void ScreenScrollUp() {
    int w = WindowWidth();
    for (int y = 1; y < WindowHeight(); y++) memmove(CellAt(1, y), CellAt(1, y + 1), w * sizeof(ScreenCell));
    for (int x = 1; x <= w; x++) *CellAt(x, WindowHeight()) = ScreenCell{' ', Screen.attr};
    Screen.version++;
}

// Ends the line: cursor to column 1 of the next row, scrolling at the bottom.
void ScreenNewLine() {
    Screen.x = 1;
    if (Screen.y < WindowHeight())
        Screen.y++;
    else
        ScreenScrollUp();
    Screen.version++;
}

// Writes one glyph at the cursor and advances it, wrapping and scrolling.
void ScreenPutChar(uint8_t ch) {
    *CellAt(Screen.x, Screen.y) = ScreenCell{ch, Screen.attr};
    if (Screen.x < WindowWidth())
        Screen.x++;
    else
        ScreenNewLine();
    Screen.version++;
}

// Writes len glyphs at the cursor.
void ScreenWrite(const char* text, int len) {
    for (int i = 0; i < len; i++) ScreenPutChar((uint8_t)text[i]);
}

// Writes a NUL-terminated text at the cursor.
void ScreenWriteText(const char* text) { ScreenWrite(text, (int)strlen(text)); }

// Sets the cursor shape.
void ScreenSetCursor(int shape) {
    Screen.cursorShape = (uint8_t)shape;
    Screen.version++;
}

/* ---------------------------------------------------------------- reading */

// Text of one screen row (1-25), columns from..to (1-80), into out (to-from+2 bytes).
void ScreenRowText(int row, int from, int to, char* out) {
    int n = 0;
    for (int c = from; c <= to; c++) out[n++] = (char)Screen.cells[row - 1][c - 1].ch;
    out[n] = 0;
}

// Attribute of one screen cell.
uint8_t ScreenAttrAt(int col, int row) { return Screen.cells[row - 1][col - 1].attr; }

// Character of one screen cell.
uint8_t ScreenCharAt(int col, int row) { return Screen.cells[row - 1][col - 1].ch; }
