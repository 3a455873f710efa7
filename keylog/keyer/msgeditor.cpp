// The CW message editor: the thirteen messages edited on screen and saved to "Texts.lst".
#include "keylog/keyer/keyer.h"

// Alt+T: the message editor (not built yet).
void EditMessages() {}
