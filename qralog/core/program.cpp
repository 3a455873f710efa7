// qralog's start-up and main loop.
#include "qralog/core/program.h"

#include "platform/keys.h"
#include "platform/screen.h"

// Shows the title line and waits for a key (the start-up grows around this).
int QralogMain() {
    ScreenInit();
    ScreenTextColor(11);
    ScreenGotoXY(31, 1);
    ScreenWriteText("ZOR NEMIGA CONTEST");
    KeyRead();
    ScreenClear();
    return 0;
}
