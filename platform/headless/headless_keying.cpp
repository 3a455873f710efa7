// The headless backend's keying executor: planned port edges wait until the virtual clock reaches
// their instants and are recorded then, with those instants, as the terminal's keying thread would
// write them. A release drops what the clock has not reached, as the thread's cut does.
#include "platform/headless/headless.h"

// Takes planned edges; one planned for an instant already past is written now, as the thread would
// write it, and those due are recorded at once.
void HeadlessPortPlan(const PortEdge* edges, int count) {
    for (int i = 0; i < count; i++) {
        uint64_t at = edges[i].atUs > Headless.nowUs ? edges[i].atUs : Headless.nowUs;
        Headless.planned.push_back({at, edges[i].value});
    }
    HeadlessKeyingCatchUp();
}

// Records the due edges in their order.
void HeadlessKeyingCatchUp() {
    size_t due = 0;
    while (due < Headless.planned.size() && Headless.planned[due].us <= Headless.nowUs) due++;
    for (size_t i = 0; i < due; i++) Headless.port.push_back(Headless.planned[i]);
    Headless.planned.erase(Headless.planned.begin(), Headless.planned.begin() + (long)due);
}

// Drops the edges not yet due.
void HeadlessKeyingCut() { Headless.planned.clear(); }
