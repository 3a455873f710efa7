// The terminal backend: the real programs' screen, keyboard and clocks on a
// terminal through ncursesw. Keys are read as raw bytes and decoded by the key
// decoder (keys.h); the screen is drawn from the virtual screen (screen.h).
#pragma once

// Fills Platform with the terminal entries and takes over the terminal (raw
// mode, colours, the alternate screen); the terminal is restored at every exit.
void TermInstall();
// Fills Platform with the terminal backend's clocks, wall clock and memory but leaves the terminal
// alone: for a run from the command line that only reads and writes files (no screen, port or tone).
void TermInstallPlain();
