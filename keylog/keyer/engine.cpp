// The Morse keying engine: the keying port's values, the Morse patterns, the speeds and
// the senders that key a prepared text element by element.
#include "keylog/keyer/keyer.h"

// Keys a prepared text (the engine is not built yet: nothing is keyed).
void SendText(const char*) {}

// Speed steps: 1 faster, 2 slower, 0 only redraws the label (the engine's speed table is not built yet).
void StepSpeed(int) {}

// Puts the keying port back at quit: no port is opened yet, so there is nothing to restore.
void RestoreKeyingPort() {}
