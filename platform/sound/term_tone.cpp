// The sidetone's samples and their timeline. A tone is a 588 Hz sine whose rise and fall are raised
// cosines; an edge takes effect at its frame, and a shorter element simply turns back on the curve.
//
// The stream's timeline says which monotonic instant each frame is heard at: frame 0 at anchorUs,
// one frame every 1/48000 s, measured from the device's own delay when the stream starts. A key edge
// known ahead of its instant is placed on its frame with its curve centred on it, so the tone's
// half-level points fall on the key's edges. Edges that come only at their instant (or after) cannot
// be placed there any more: the stream's first edge then sets one constant delay for all of its
// edges, so the lengths stay exact; a later edge that is still behind takes effect at once.
#include <math.h>
#include <string.h>

#include "platform/keying/term_devices.h"

/* ------------------------------------------------------------- the tone */

static const double ToneAmplitude = 0.3 * 32767.0;  // well below full scale: a sidetone, not an alarm

// The raised-cosine ramp, one value per frame of the rise.
static float ToneRamp[ToneRampFrames + 1];

// Fills the ramp table once.
static void BuildRamp() {
    if (ToneRamp[ToneRampFrames] != 0.0f) return;
    for (int i = 0; i <= ToneRampFrames; i++) ToneRamp[i] = (float)(0.5 - 0.5 * cos(M_PI * i / ToneRampFrames));
}

// Renders frames samples from tone->frame on: each edge takes effect at its frame (an edge already
// behind takes effect at once); a key-down rises over the ramp, a key-up falls on it from where the
// level stands. Returns how many of the edges were taken.
int TermToneRender(TermTone* tone, const TermToneEdge* edges, int count, int16_t* out, int frames) {
    BuildRamp();
    const double twoPi = 6.283185307179586;
    int used = 0;
    for (int i = 0; i < frames; i++, tone->frame++) {
        while (used < count && edges[used].frame <= tone->frame) {
            tone->on = edges[used].hz > 0;
            if (tone->on) tone->hz = edges[used].hz;
            used++;
        }
        if (tone->on && tone->ramp < ToneRampFrames) tone->ramp++;
        else if (!tone->on && tone->ramp > 0) tone->ramp--;
        if (tone->ramp == 0) {
            out[i] = 0;
            tone->phase = 0.0;  // every tone starts at a zero crossing
            continue;
        }
        out[i] = (int16_t)lrint(ToneAmplitude * ToneRamp[tone->ramp] * sin(tone->phase));
        tone->phase += twoPi * tone->hz / ToneRate;
        if (tone->phase >= twoPi) tone->phase -= twoPi;
    }
    return used;
}

// The frame of a key time on a stream whose frame 0 stands for anchorUs (0 for times before it).
uint64_t TermToneFrameOf(uint64_t us, uint64_t anchorUs) {
    if (us <= anchorUs) return 0;
    return ((us - anchorUs) * ToneRate + 500000u) / 1000000u;
}

/* --------------------------------------------------------- the timeline */

// The frame heard at the monotonic instant us (negative before the stream's frame 0).
int64_t TermToneStreamFrameAt(const TermToneStream* s, uint64_t us) {
    int64_t d = (int64_t)us - s->anchorUs;
    return d >= 0 ? (d * ToneRate + 500000) / 1000000 : -((-d * ToneRate + 500000) / 1000000);
}

// A new timeline whose frame 0 is heard at nowUs (a guess until the device tells), the tone silent;
// edges already queued stay and are placed on it.
void TermToneStreamBegin(TermToneStream* s, uint64_t nowUs) {
    memset(&s->tone, 0, sizeof s->tone);
    s->anchorUs = (int64_t)nowUs;
    s->shiftUs = 0;
    s->placed = false;
    s->loudUntil = 0;
}

// Queues a key edge (hz 0: key-up) that came at nowUs; an edge never goes back before the one queued
// last. False when the queue is full (the edge is lost, never the keying).
bool TermToneStreamAdd(TermToneStream* s, uint64_t us, int hz, uint64_t nowUs) {
    if (s->count >= ToneQueueMax) return false;
    if (s->count > 0 && us < s->edges[s->count - 1].us) us = s->edges[s->count - 1].us;
    s->edges[s->count++] = {us, hz > 0 ? hz : 0, us > nowUs, nowUs};
    return true;
}

// The frame an edge's curve starts at: half a ramp before its instant, so its half-level point is on it.
static int64_t EdgeFrame(const TermToneStream* s, const TermToneQueued& e) {
    return TermToneStreamFrameAt(s, e.us + (uint64_t)s->shiftUs) - ToneRampFrames / 2;
}

// The stream's first edge sets its delay: none when it can still be placed at its instant; else as
// much as it is late. One that came only after its instant says the edges come at their instants:
// the delay is then what the lead needs, with room for the later edges' own lateness.
static void PlaceFirstEdge(TermToneStream* s) {
    if (s->placed || s->count == 0) return;
    s->placed = true;
    const TermToneQueued& first = s->edges[0];
    int64_t lateUs = ((int64_t)s->tone.frame - EdgeFrame(s, first)) * 1000000 / ToneRate;
    if (!first.ahead) {
        int64_t leadUs = (int64_t)(first.cameUs - first.us) + ToneLeadUs + ToneRampFrames / 2 * 1000000 / ToneRate;
        if (leadUs > lateUs) lateUs = leadUs;
    }
    if (lateUs <= 0) return;
    s->shiftUs = lateUs + (first.ahead ? ToneAheadMarginUs : ToneLateMarginUs);
}

// Drops the first used edges of the queue.
static void DropEdges(TermToneStream* s, int used) {
    memmove(s->edges, s->edges + used, (size_t)(s->count - used) * sizeof s->edges[0]);
    s->count -= used;
}

// Renders the next frames of the stream into out, each queued edge at its frame (at once when its
// frame is behind); returns frames.
int TermToneStreamRender(TermToneStream* s, int16_t* out, int frames) {
    PlaceFirstEdge(s);
    TermToneEdge edges[ToneQueueMax];
    for (int i = 0; i < s->count; i++) {
        int64_t f = EdgeFrame(s, s->edges[i]);
        edges[i] = {f > 0 ? (uint64_t)f : 0, s->edges[i].hz};
    }
    DropEdges(s, TermToneRender(&s->tone, edges, s->count, out, frames));
    if (s->tone.ramp > 0) {
        s->loudUntil = s->tone.frame;
    } else {
        for (int i = frames - 1; i >= 0; i--)
            if (out[i] != 0) {
                s->loudUntil = s->tone.frame - (uint64_t)(frames - 1 - i);
                break;
            }
    }
    return frames;
}

// Moves the stream on to toFrame without playing what lies between: the edges of the frames skipped
// are applied (the key ends up as they leave it) and the tone starts afresh from silence.
void TermToneStreamSkip(TermToneStream* s, int64_t toFrame) {
    if (toFrame <= (int64_t)s->tone.frame) return;
    PlaceFirstEdge(s);
    int used = 0;
    while (used < s->count && EdgeFrame(s, s->edges[used]) < toFrame) {
        s->tone.on = s->edges[used].hz > 0;
        if (s->tone.on) s->tone.hz = s->edges[used].hz;
        used++;
    }
    DropEdges(s, used);
    s->tone.frame = (uint64_t)toFrame;
    s->tone.ramp = 0;
    s->tone.phase = 0.0;
}

// Ties the timeline to the device: the frame `next` (the next one handed to it) is heard delayFrames
// after the monotonic instant atUs.
void TermToneStreamAnchor(TermToneStream* s, uint64_t next, uint64_t atUs, int64_t delayFrames) {
    s->anchorUs = (int64_t)atUs + (delayFrames * 1000000 - (int64_t)next * 1000000) / ToneRate;
}

// True when nothing is left to sound: no edge waits, the tone is silent and its last sound is
// behind the frame heard now.
bool TermToneStreamDone(const TermToneStream* s, int64_t heardFrame) {
    return s->count == 0 && !s->tone.on && s->tone.ramp == 0 && heardFrame >= (int64_t)s->loudUntil + ToneRate / 1000;
}
