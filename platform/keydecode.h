// Inside the key decoder: the key table that the byte-by-byte decoder
// (keydecode.cpp) looks finished sequences and characters up in
// (keydecode_table.cpp). Programs use keys.h instead.
#pragma once
#include <stdint.h>

// A decoded key: a plain byte code, or KeyExt plus a PC scan code; 0 is no key.
enum : uint16_t { KeyExt = 0x100 };

// Modifier bits, as the xterm modifier parameter gives them (parameter - 1).
enum KeyMods : uint8_t { ModShift = 1, ModAlt = 2, ModCtrl = 4, ModMeta = 8 };

// The code of a complete escape sequence (from its Esc), Alt added when withAlt; rxvtKeypad reads
// the application keypad's digit codes as rxvt's editing keys. -1 when the sequence is not a key,
// 0 when it is one the PC has no code for.
int KeySequenceCode(const uint8_t* seq, int len, bool withAlt, bool rxvtKeypad);
// The code of a character key with modifiers (ASCII or a Unicode Cyrillic letter); 0 when none.
uint16_t KeyCharCode(uint32_t ch, int mods);
