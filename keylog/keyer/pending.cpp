// The parts of the keyer that key the port: the Morse engine, the auto-sender,
// the keyboard sender, the speed and zero-character entries and the message
// editor. Until the Morse engine drives a port they leave the transmitter alone.
#include "keylog/keyer/keyer.h"

// Keys a prepared text (no port is driven yet: nothing is keyed).
void SendText(const char*) {}

// F10: the CQ auto-sender (needs the Morse engine).
void AutoCq() {}

// Alt+K: the keyboard sender (needs the Morse engine).
void KeyboardSender() {}

// Alt+S: the speed entry (needs the speed table of the Morse engine).
void EditSpeed() {}

// Alt+0: the zero character entry.
void EditZeroChar() {}

// Speed steps (need the speed table of the Morse engine).
void StepSpeed(int) {}

// Alt+T: the message editor.
void EditMessages() {}

// Puts the keying port back at quit: no port is opened yet, so there is nothing to restore.
void RestoreKeyingPort() {}
