// Keyboard: the queue of DOS key codes the programs read, and the decoder that
// turns terminal byte sequences into those codes.
//
// A plain key is its byte (Enter 13, Backspace 8, Esc 27, Ctrl+letters 1-26,
// Ctrl+Enter 10); an extended key is the byte 0 followed by its PC scan code
// (F1 is 0,59; Alt+X is 0,45; F12 is 0,134).
#pragma once
#include <stdint.h>

// How long a lone Esc waits for the rest of a sequence before it counts as Esc.
enum { KeyEscDelayMs = 20 };

// True when a key is waiting (reads pending input without blocking).
bool KeyPressed();
// Reads one key code, waiting for it (the second read of an extended key returns its scan code).
int KeyRead();
// Waits until a key is waiting or timeoutMs have passed; true when a key is waiting.
bool KeyWait(int timeoutMs);

// Adds one code to the queue (backends call this).
void KeyQueuePush(uint8_t code);
// Adds an extended key (0 and its scan code) to the queue.
void KeyQueuePushExtended(uint8_t scan);
// Number of codes waiting in the queue.
int KeyQueueCount();
// Number of codes the queue can still take (the terminal backend reads no more input than fits).
int KeyQueueRoom();
// The most codes the decoder makes of n input bytes, counting a partial key it holds from before.
constexpr int KeyCodesOfBytesMax(int n) { return 2 * n + 2; }
// Empties the queue.
void KeyQueueClear();

/* ------------------------------------------------------ keys typed blind */

// Notes that keys were dropped unseen (typed while the screen could not be shown); backends call this.
void KeyNoteDroppedBlind();
// True once after keys were dropped unseen: what the operator typed with them is incomplete.
bool KeyTakeDroppedBlind();

/* ------------------------------------------------------------- the decoder */

// Feeds terminal input bytes to the decoder; complete keys go to the queue.
void KeyDecoderFeed(const uint8_t* bytes, int len, uint64_t nowMs);
// Delivers a pending lone Esc (or a cut sequence) once its delay has passed.
void KeyDecoderTimeout(uint64_t nowMs);
// Monotonic time at which KeyDecoderTimeout must run, or 0 when nothing is pending.
uint64_t KeyDecoderDeadline();
// Forgets any partial sequence.
void KeyDecoderReset();
// Sets the terminal's character set: UTF-8 (the default), or one byte a character.
void KeyDecoderUseUtf8(bool utf8);
// Tells the decoder what the terminal's keyboard reports tell apart: unambiguous (Alt keys come as
// sequences, so Esc before a letter is Esc and the letter), lfIsEnter (Ctrl+Enter comes as a
// sequence, so a bare line feed is the keypad's Enter), rxvtKeypad (rxvt's keypad codes with
// NumLock off are its editing keys). All off by default.
void KeyDecoderUseKeyboard(bool unambiguous, bool lfIsEnter, bool rxvtKeypad);
