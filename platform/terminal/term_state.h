// Inside the terminal backend: the state its files share (term.cpp starts and
// ends the terminal, term_input.cpp waits for keys, term_draw.cpp draws the
// screen, term_signals.cpp puts the terminal back when a signal ends the
// process). Only these files include curses.
#pragma once
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <signal.h>
#include <stdint.h>
#include <termios.h>

#include "platform/backend.h"
#include "platform/screen.h"

// Everything the terminal backend holds.
struct TermState {
    volatile sig_atomic_t active;  // the terminal is in program mode; cleared by the first restore
    SCREEN* screen;                // the curses screen made by newterm
    struct termios saved;          // the terminal's settings at start, put back at every exit
    bool extendedKeys;             // xterm's modifyOtherKeys was switched on at start
    bool kittyKeys;                // the kitty keyboard protocol's flag 1 was pushed at start
    bool modifyOtherKeys2;         // the terminal reported modifyOtherKeys at level 2
    bool kittyOverXterm;           // the kitty protocol replaces the modifyOtherKeys asked for at start
    int wakePipe[2];               // the SIGWINCH handler writes a byte here to wake waitInput
    volatile sig_atomic_t resized; // a SIGWINCH came since the last resize was handled
    bool tooSmall;                 // the size message is shown instead of the screen
    bool repaintAll;               // the next present draws every cell
    bool colors16;                 // the terminal has 16 colours (else bright is bold)
    bool hasColors;                // the terminal has colours at all
    bool utf8;                     // the start locale is UTF-8: glyphs are drawn as themselves, else as ASCII and ACS
    bool blocksAsHash;             // the alternate character set's block may show as "0": blocks are drawn as "#"
    ScreenCell shown[ScreenRows][ScreenCols];  // the cells as last drawn
    int shownCursorX, shownCursorY;            // cursor position as last placed (0-based screen cell)
    int shownCursorShape;                      // cursor shape as last set, -1 when unknown
    short pairOf[128];             // colour pair of each background*16+foreground, 0 until first used
    short nextPair;                // next colour pair number to hand out
    char resetBytes[256];          // what puts the terminal back from a signal handler
    int resetLen;                  // bytes in resetBytes
};
extern TermState Term;

// The message shown while the terminal is too small for the screen.
extern const char TermTooSmallText[];

/* ------------------------------------------------- between the term files */

// Shows the virtual screen (the Platform.present entry).
void TermPresent();
// Makes the next present redraw the whole terminal.
void TermRepaintAll();
// Waits for input or the deadline (the Platform.waitInput entry).
void TermWaitInput(uint64_t deadlineMs);
// Reads the bytes waiting on standard input into the key decoder, each read with its own time
// (for waits that are not key waits, such as the keying's). False when standard input is gone.
bool TermReadInputWhileWaiting();
// Starts the reader thread that stamps each input byte with its arrival time (once; later calls do nothing).
void TermReaderStart();
// The descriptor a poll watches for input: readable while input waits and once standard input is gone.
int TermInputFd();
// True when input waits in the reader because the key queue had no room for it.
bool TermReaderHeldBack();
// Hands every read waiting to take with its arrival time (monotonic ms), as far as the key queue has
// room; false once standard input is gone and nothing is left.
bool TermReaderTake(void (*take)(const uint8_t* bytes, int len, uint64_t atMs));
// The wall date and time in UTC, whatever TZ says (the Platform.wallTime entry).
void TermWallTime(WallTime* out);
// Monotonic milliseconds (the Platform.monoMs entry).
uint64_t TermMonoMs();
// Monotonic microseconds (the Platform.monoUs entry).
uint64_t TermMonoUs();
// Puts the terminal back in the state it was found in; safe to call twice.
void TermShutdown();
// Installs the handlers that restore the terminal on signals and wake the wait on a resize.
void TermInstallSignals();
// Writes bytes straight to the terminal, whole, with signal-safe calls only.
void TermWriteAll(const char* bytes, int len);
// Writes the saved settings and the reset bytes back with signal-safe calls only.
void TermRestoreFromSignal();
// Asks the terminal which keyboard reports it offers, chooses the best and tells the decoder (standard
// input raw, before the reader starts); xtermLike: modifyOtherKeys was asked for.
void TermKeyboardStart(bool xtermLike);
// Turns on the keyboard report chosen, and bracketed paste.
void TermKeyboardTurnOn();
// Hands the keys typed while the terminal answered to the decoder.
void TermKeyboardTypedMeanwhile();
// The bytes that put the keyboard's reports back as they were (for the signal handlers' reset).
const char* TermKeyboardEndBytes();
// Puts the keyboard's reports back at an orderly end.
void TermKeyboardEnd();
