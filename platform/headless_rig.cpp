// The headless radio: readings from a timeline in virtual time; a tuning request moves the dial.
#include "platform/headless_rig.h"

#include "platform/headless.h"
#include "platform/rig.h"

HeadlessRigState HeadlessRig;

// Starts answering from the timeline.
static bool HeadlessRigStart(const RigSettings* settings) {
    HeadlessRig.startedModel = settings->model;
    HeadlessRig.applied = 0;
    return true;
}

// Publishes the timeline's steps the virtual clock has reached.
static void HeadlessRigRefresh() {
    while (HeadlessRig.applied < HeadlessRig.timeline.size() &&
           HeadlessRig.timeline[HeadlessRig.applied].us <= Headless.nowUs) {
        const HeadlessRigStep& s = HeadlessRig.timeline[HeadlessRig.applied++];
        RigPublish(s.link, s.hz, s.mode);
    }
}

// Records the request; an answering radio moves there at once, keeping its mode.
static void HeadlessRigTuneTo(uint64_t hz) {
    HeadlessRig.tunes.push_back({Headless.nowUs, hz});
    HeadlessRigRefresh();
    RigReading now = RigCurrent();
    if (now.link == RigAnswering) RigPublish(RigAnswering, hz, now.mode);
}

// Nothing runs behind the stand-in.
static void HeadlessRigStop() {}

static const RigDriver HeadlessRigDriver = {HeadlessRigStart, HeadlessRigTuneTo, HeadlessRigRefresh,
                                            HeadlessRigStop};

// Makes the stand-in the driver.
void HeadlessRigInstall() {
    HeadlessRig.timeline.clear();
    HeadlessRig.applied = 0;
    HeadlessRig.tunes.clear();
    HeadlessRig.startedModel = 0;
    RigUseDriver(&HeadlessRigDriver);
}
