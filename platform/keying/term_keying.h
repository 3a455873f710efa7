// The keying executor of the terminal backend: one thread that alone sets the keying port's lines, at
// the instants the keyer planned. The program hands it each character's edges before the character
// begins and goes on reading keys and drawing; nothing the terminal, a file or the sound server does
// can reach a key edge, because nothing on the thread's path touches them or a lock the program holds.
#pragma once
#include <stdint.h>

#include "platform/backend.h"

enum {
    TermKeyingRingSize = 256,       // planned edges the executor can hold (a character has at most 12)
    TermKeyingLeadUs = 20 * 1000,   // a character is planned this long before its first edge
};

// Hands planned edges to the executor (the Backend entry); the thread starts with the first plan.
void TermKeyingPlan(const PortEdge* edges, int count);
// Drops every planned edge not yet written and waits (briefly) until no write is under way; the lines
// stay as the last written edge left them.
void TermKeyingCut();
// Releases the port (the Backend entry): the plan cut first, so no edge reaches a closed port.
void TermKeyingClose();
// Stops the executor for good with signal-safe calls only (the end of the process, from any way out):
// no edge is written after it returns, so the port's release that follows leaves the lines low.
void TermKeyingHalt();
// Waits until the monotonic clock reaches deadlineUs or input arrives (the Backend entry).
void TermWaitUntilUs(uint64_t deadlineUs);
// The keying thread's scheduling: a real-time priority where the system allows it, else the fallback.
void TermTimingKeyingThread();
