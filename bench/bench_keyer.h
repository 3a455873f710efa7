// Shared by the keyer's benchmarks: keylog's CW operating screen with a COM port, as in a contest.
#pragma once
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "keylog/core/clock.h"
#include "keylog/core/entry.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/state.h"
#include "keylog/keyer/engine.h"
#include "keylog/keyer/keyer.h"
#include "platform/clock.h"
#include "platform/screen.h"

// The operating screen in CW in a fresh directory, own call QQ1ABC, COM1 open at a speed index, the
// clock running from the present minute.
inline void BenchKeyerScreen(int speedIndex) {
    char dir[] = "/tmp/klkeying.XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) abort();
    ScreenInit();
    BuildKeyTable();
    BuildMorseTable();
    snprintf(Station.ownCall, sizeof Station.ownCall, "QQ1ABC");
    snprintf(Tour.baseName, sizeof Tour.baseName, "QQ1ABC");
    Station.modeCode = 1;
    Station.isOperating = true;
    Station.speedIndex = speedIndex;
    WallTime now;
    ClockNow(&now);
    Tour.lastHour = now.hour;
    Tour.lastMinute = now.minute;
    ReadDate();
    DrawOperatingScreen();
    OpenKeyingPort(2);
    StepSpeed(0);
}
