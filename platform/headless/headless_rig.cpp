// The headless radio: readings from a timeline in virtual time; a tuning request moves the dial.
#include "platform/headless/headless_rig.h"

#include "platform/headless/headless.h"
#include "platform/rig.h"

HeadlessRigState HeadlessRig;

// Starts answering from the timeline.
static bool HeadlessRigStart(const RigSettings* settings) {
    HeadlessRig.startedModel = settings->model;
    HeadlessRig.running = true;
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
static void HeadlessRigStop() { HeadlessRig.running = false; }

// Records a PTT request; a radio that answers takes it pttTakesUs later, within waitMs or not at all.
// Nothing waits: the caller plans on the virtual clock with the time it took.
static int64_t HeadlessRigPttTo(bool on, int waitMs) {
    uint64_t at = HeadlessRig.pttAtUs ? HeadlessRig.pttAtUs : Headless.nowUs;
    HeadlessRig.pttAtUs = 0;
    bool taken = HeadlessRig.running && HeadlessRig.pttAnswers && HeadlessRig.pttTakesUs <= (uint64_t)waitMs * 1000;
    HeadlessRig.ptt.push_back({at, on, taken ? at + HeadlessRig.pttTakesUs : 0});
    Headless.radioPtt.push_back({at, on ? 1 : 0});
    if (taken) Headless.radioPtt.push_back({at + HeadlessRig.pttTakesUs, on ? 11 : 10});
    return taken ? (int64_t)HeadlessRig.pttTakesUs : -1;
}

static const RigDriver HeadlessRigDriver = {HeadlessRigStart, HeadlessRigTuneTo, HeadlessRigRefresh,
                                            HeadlessRigStop, HeadlessRigPttTo};

// Makes the stand-in the driver.
void HeadlessRigInstall() {
    HeadlessRig.timeline.clear();
    HeadlessRig.applied = 0;
    HeadlessRig.current = {RigWaiting, 0, RigModeOther, 0};
    HeadlessRig.hanging = true;
    HeadlessRig.tunes.clear();
    HeadlessRig.startedModel = 0;
    HeadlessRig.running = false;
    HeadlessRig.pttAnswers = true;
    HeadlessRig.pttTakesUs = 0;
    HeadlessRig.pttAtUs = 0;
    HeadlessRig.ptt.clear();
    RigUseDriver(&HeadlessRigDriver);
}
