// The log editor.
#include "keylog/store/editor.h"

// Alt+E: the log editor is not there yet, so the log stays as it is.
void EditLog() {}
