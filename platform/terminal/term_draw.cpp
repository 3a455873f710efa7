// Drawing the virtual screen on the terminal.
//
// Each present compares the virtual screen with a copy of what was drawn last
// and hands curses only the cells that changed, then places the cursor and
// refreshes once. CP866 bytes become their Unicode glyphs (term_glyphs.cpp),
// or on a terminal not in UTF-8 ASCII and the alternate character set's
// lines, so no control byte ever reaches the terminal. PC colours become curses
// colour pairs, made as they are first needed. A terminal smaller than the
// screen shows only a short notice until it grows.
#include <string.h>

#include "platform/terminal/term_glyphs.h"
#include "platform/terminal/term_state.h"

const char TermTooSmallText[] = "terminal must be at least 80x25";

// The curses colour of each PC colour 0-7 (the PC counts blue as 1, curses as 4).
static const short CursesColorOf[8] = {
    COLOR_BLACK,    // 0 black
    COLOR_BLUE,     // 1 blue
    COLOR_GREEN,    // 2 green
    COLOR_CYAN,     // 3 cyan
    COLOR_RED,      // 4 red
    COLOR_MAGENTA,  // 5 magenta
    COLOR_YELLOW,   // 6 brown
    COLOR_WHITE,    // 7 light grey
};

/* -------------------------------------------------------------- colours */

// The curses colour of a PC foreground or background colour.
static short CursesColor(int pc) {
    short c = CursesColorOf[pc & 7];
    return (pc & 8) && Term.colors16 ? (short)(c + 8) : c;
}

// The colour pair of a foreground and background, made on first use. When the
// terminal has no pairs left, a pair with the same background stands in.
static short PairFor(int fg, int bg) {
    int index = bg * 16 + fg;
    if (Term.pairOf[index]) return Term.pairOf[index];
    if (Term.nextPair == 0) Term.nextPair = 1;
    if (Term.nextPair < COLOR_PAIRS) {
        init_pair(Term.nextPair, CursesColor(fg), CursesColor(bg));
        Term.pairOf[index] = Term.nextPair++;
        return Term.pairOf[index];
    }
    for (int other = 0; other < 16; other++)
        if (Term.pairOf[bg * 16 + other]) return Term.pairOf[bg * 16 + other];
    return 0;
}

// The curses attributes and colour pair of a PC attribute byte.
static void CellLook(uint8_t pcAttr, attr_t* attrs, short* pair) {
    int fg = pcAttr & 15, bg = (pcAttr >> 4) & 7;
    attr_t blink = (pcAttr & 0x80) ? A_BLINK : A_NORMAL;
    if (!Term.hasColors) {
        *pair = 0;
        *attrs = blink | (bg != 0 ? A_REVERSE : A_NORMAL) | ((fg & 8) ? A_BOLD : A_NORMAL);
    } else if (Term.colors16) {
        *pair = PairFor(fg, bg);
        *attrs = blink;
    } else {
        *pair = PairFor(fg & 7, bg);
        *attrs = blink | ((fg & 8) ? A_BOLD : A_NORMAL);
    }
}

/* -------------------------------------------------------------- drawing */

// Makes the next present redraw the whole terminal.
void TermRepaintAll() { Term.repaintAll = true; }

// True when the terminal has room for the whole screen.
static bool TerminalFits() {
    int rows, cols;
    getmaxyx(stdscr, rows, cols);
    return rows >= ScreenRows && cols >= ScreenCols;
}

// Shows the size notice, centred, on an otherwise empty terminal.
static void ShowTooSmall() {
    int rows, cols;
    getmaxyx(stdscr, rows, cols);
    int len = (int)strlen(TermTooSmallText);
    attrset(A_NORMAL);
    erase();
    mvaddnstr(rows / 2, len < cols ? (cols - len) / 2 : 0, TermTooSmallText, cols);
    curs_set(0);
    Term.shownCursorShape = -1;
    refresh();
}

// The character a cell's byte is drawn as: its Unicode glyph on a UTF-8 terminal; else its ASCII
// stand-in, or a line or block of the terminal's alternate character set (where the terminal has
// none, curses' own ASCII fallback), so every cell stays one column wide.
static wchar_t CellGlyph(uint8_t b, attr_t* attrs) {
    if (Term.utf8) return TermGlyphs[b];
    if (Term.blocksAsHash && TermGlyphIsBlock(b)) return (wchar_t)TermBlockStandIn();
    if (!TermGlyphIsAlternate(b)) return (wchar_t)(unsigned char)TermAsciiGlyphs[b];
    chtype acs = NCURSES_ACS(TermAsciiGlyphs[b]);
    *attrs |= acs & A_ATTRIBUTES & ~A_COLOR;
    return (wchar_t)(acs & A_CHARTEXT);
}

// Draws the changed cells of one row (all of them when all is set), in runs.
static void DrawRow(int row, bool all) {
    const ScreenCell* cells = Screen.cells[row];
    ScreenCell* shown = Term.shown[row];
    cchar_t run[ScreenCols];
    int col = 0;
    while (col < ScreenCols) {
        if (!all && cells[col].ch == shown[col].ch && cells[col].attr == shown[col].attr) {
            col++;
            continue;
        }
        int start = col, n = 0;
        while (col < ScreenCols && (all || cells[col].ch != shown[col].ch || cells[col].attr != shown[col].attr)) {
            attr_t attrs;
            short pair;
            CellLook(cells[col].attr, &attrs, &pair);
            wchar_t glyph[2] = {CellGlyph(cells[col].ch, &attrs), 0};
            setcchar(&run[n++], glyph, attrs, pair, nullptr);
            shown[col] = cells[col];
            col++;
        }
        mvadd_wchnstr(row, start, run, n);
    }
}

// The cursor's cell on the terminal (0-based), from the window and the position in it.
static void CursorCell(int* x, int* y) {
    int cx = Screen.left + Screen.x - 2, cy = Screen.top + Screen.y - 2;
    *x = cx < 0 ? 0 : cx >= ScreenCols ? ScreenCols - 1 : cx;
    *y = cy < 0 ? 0 : cy >= ScreenRows ? ScreenRows - 1 : cy;
}

// Sets the cursor's visibility for a shape. Some terminals' "very visible" cursor does not
// switch a hidden cursor on, so the block shape is reached through the normal one.
static void ShowCursorShape(int requested) {
    int shape = requested <= CursorBlock ? requested : (int)CursorUnderline;
    if (shape == CursorBlock) curs_set(1);
    curs_set(shape);
    Term.shownCursorShape = requested;
}

// Shows the virtual screen: the changed cells, then the cursor, with one refresh.
void TermPresent() {
    if (!Term.active) return;
    if (!TerminalFits()) {
        if (!Term.tooSmall || Term.repaintAll) ShowTooSmall();
        Term.tooSmall = true;
        Term.repaintAll = false;
        return;
    }
    if (Term.tooSmall) {
        Term.tooSmall = false;
        Term.repaintAll = true;
    }
    int cx, cy;
    CursorCell(&cx, &cy);
    bool all = Term.repaintAll;
    if (!all && cx == Term.shownCursorX && cy == Term.shownCursorY && Screen.cursorShape == Term.shownCursorShape &&
        memcmp(Screen.cells, Term.shown, sizeof Term.shown) == 0)
        return;
    if (all) {
        attrset(A_NORMAL);
        erase();
        clearok(curscr, TRUE);
    }
    for (int row = 0; row < ScreenRows; row++) DrawRow(row, all);
    move(cy, cx);
    if (Screen.cursorShape != Term.shownCursorShape) ShowCursorShape(Screen.cursorShape);
    refresh();
    Term.shownCursorX = cx;
    Term.shownCursorY = cy;
    Term.repaintAll = false;
}
