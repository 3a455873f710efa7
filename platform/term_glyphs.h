// The glyphs of code page 866 as Unicode characters, for drawing the screen's cells.
#pragma once
#include <wchar.h>

// The character each CP866 byte shows on the PC screen; no entry is a control character.
extern const wchar_t TermGlyphs[256];
