// The headless radio: a stand-in for a transceiver that follows a timeline in virtual time and
// moves to every frequency it is tuned to, so tests script the dial with the keys.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "platform/rig.h"

// One point of the timeline: from virtual time us on, the radio answers (or not) with hz and mode.
struct HeadlessRigStep {
    uint64_t us;
    int link;  // a RigLink
    uint64_t hz;
    int mode;  // a RigModeKind
    bool hangs = false;  // from here on no new reading comes (a radio that stopped answering mid-line):
                         // the last one stays as it was and grows old
};

// A tuning request, with the virtual time it came.
struct HeadlessRigTune {
    uint64_t us;
    uint64_t hz;
};

// A PTT request through CAT: when it was asked, whether for on, and when the radio took it (0: never).
struct HeadlessRigPtt {
    uint64_t us;
    bool on;
    uint64_t takenUs;
};

// Everything the stand-in holds.
struct HeadlessRigState {
    std::vector<HeadlessRigStep> timeline;  // sorted by us; the last step reached holds
    size_t applied;                         // steps already published
    RigReading current;                     // what the radio answers now (the last step, moved by tuning)
    bool hanging;                           // the last step reached hangs: current is not taken again
    std::vector<HeadlessRigTune> tunes;     // what the program asked for
    int startedModel;                       // the model RigStart passed, 0 before
    bool running;                           // started and not stopped: PTT requests reach the radio
    bool pttAnswers;                        // the radio takes PTT requests (true after install)
    uint64_t pttTakesUs;                    // how long it takes to take one (virtual time)
    uint64_t pttAtUs;                       // when set, the virtual time of the next request (a stand-in
                                            // carrying out a PTT-off planned for an instant now past)
    std::vector<HeadlessRigPtt> ptt;        // the PTT timeline the program asked for
};
extern HeadlessRigState HeadlessRig;

// Makes the stand-in the radio's driver and empties its timeline and records.
void HeadlessRigInstall();
