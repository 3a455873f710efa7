// The headless radio: readings from a timeline in virtual time; a tuning request moves the dial.
#include "platform/headless_rig.h"

#include "platform/headless.h"
#include "platform/rig.h"

HeadlessRigState HeadlessRig;

// Starts answering from the timeline.
static bool HeadlessRigStart(const RigSettings* settings) {
    HeadlessRig.startedModel = settings->model;
    HeadlessRig.applied = 0;
    HeadlessRig.current = {RigWaiting, 0, RigModeOther, 0};
    HeadlessRig.hanging = true;  // nothing is answered before the first step
    return true;
}

// Publishes the timeline's steps the virtual clock has reached, and takes the radio's answer again at
// every look, as a radio read five times a second gives it (unless the last step hangs).
static void HeadlessRigRefresh() {
    while (HeadlessRig.applied < HeadlessRig.timeline.size() &&
           HeadlessRig.timeline[HeadlessRig.applied].us <= Headless.nowUs) {
        const HeadlessRigStep& s = HeadlessRig.timeline[HeadlessRig.applied++];
        HeadlessRig.current = {s.link, s.hz, s.mode, 0};
        HeadlessRig.hanging = false;
        RigPublish(s.link, s.hz, s.mode);
        HeadlessRig.hanging = s.hangs;
    }
    const RigReading& c = HeadlessRig.current;
    if (!HeadlessRig.hanging) RigPublish(c.link, c.hz, c.mode);
}

// Records the request; an answering radio moves there at once, keeping its mode.
static void HeadlessRigTuneTo(uint64_t hz) {
    HeadlessRig.tunes.push_back({Headless.nowUs, hz});
    HeadlessRigRefresh();
    RigReading now = RigCurrent();
    if (now.link == RigAnswering && !HeadlessRig.hanging) {
        HeadlessRig.current.hz = hz;
        RigPublish(RigAnswering, hz, now.mode);
    }
}

// Nothing runs behind the stand-in.
static void HeadlessRigStop() {}

static const RigDriver HeadlessRigDriver = {HeadlessRigStart, HeadlessRigTuneTo, HeadlessRigRefresh,
                                            HeadlessRigStop};

// Makes the stand-in the driver.
void HeadlessRigInstall() {
    HeadlessRig.timeline.clear();
    HeadlessRig.applied = 0;
    HeadlessRig.current = {RigWaiting, 0, RigModeOther, 0};
    HeadlessRig.hanging = true;
    HeadlessRig.tunes.clear();
    HeadlessRig.startedModel = 0;
    RigUseDriver(&HeadlessRigDriver);
}
