// The shared records of keylog, with their values at start.
#include "keylog/core/state.h"

StationState Station = {
    "REPUBLIC OF BASHKORTOSTAN OPEN CHAMPIONSHIP",
    "\"KARMO TSIL (RENDA) Memorial\"",
    "",      // own call
    1,       // band
    2,       // mode code: SB operating
    false,   // writelog until chosen
    '1',     // category
    "",      // last sent
    "",      // last call
    1,       // sent serial
    13,      // speed index
    1,       // keying port choice
};
LoopState Loop = {RequestLog, 0};
EntryState Entry = {"", "", FieldCall, 1, false, false, false, false, 0, false};
WorkedTableState Worked = {nullptr, 0, 0};
TourState Tour = {13, 0, "13", 1, ""};
RateState Rate = {{}, 1, 1, 0, -1};
ClockShownState ClockShown = {true, -1, "", 0};
