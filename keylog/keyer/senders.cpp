// The senders the operator drives: the CQ auto-sender, the keyboard sender, the speed
// and zero-character entries.
#include "keylog/keyer/keyer.h"

// F10: the CQ auto-sender (needs the Morse engine).
void AutoCq() {}

// Alt+K: the keyboard sender (needs the Morse engine).
void KeyboardSender() {}

// Alt+S: the speed entry (needs the engine's speed table).
void EditSpeed() {}

// Alt+0: the zero character entry.
void EditZeroChar() {}
