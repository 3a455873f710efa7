// Shared set-up for keylog tests: a station on the operating screen without the start-up screens.
#pragma once
#include <string>

#include "tests/harness/harness.h"

// Puts keylog on its operating screen in a mode (1 CW, 2 SB operating, 3/4 writelog) as station QQ1ABC,
// band 1, sent serial one below `firstNumber` (no log header is written).
void KeylogOperatingScreen(int modeCode, int firstNumber = 1);
// Puts keylog as station QQ1ABC in a mode (1 CW, 2 SB operating) through the reading back of the log in
// the run's folder, at most limit QSOs kept in memory; no screen is drawn.
void KeylogReadBackLog(int modeCode, int limit);
// Runs main-loop passes for ever (a scripted run ends when its keys are used up).
[[noreturn]] void KeylogRunPasses();
// The state of the entry line as one text: call|rcvd|active|cursor|request|band|sent.
std::string KeylogEntrySummary();
