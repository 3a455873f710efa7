// The terminal backend: the real programs' screen, keyboard and clocks on a
// terminal through ncursesw. Keys are read as raw bytes and decoded by the key
// decoder (keys.h); the screen is drawn from the virtual screen (screen.h).
#pragma once

// Fills Platform with the terminal entries and takes over the terminal (raw
// mode, colours, the alternate screen); the terminal is restored at every exit.
void TermInstall();
