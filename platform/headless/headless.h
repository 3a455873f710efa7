// The headless backend: the programs run against a script instead of a terminal.
//
// Keys come from a list of events, the monotonic clock is virtual and moves
// only when the program waits (so an hour of contest runs in milliseconds),
// the wall clock is a set start time plus the virtual clock, and the keying
// port and the speaker record what they were told with the time of each change.
#pragma once
#include <stdint.h>

#include <stddef.h>

#include <vector>

#include "platform/backend.h"

// One step of a script.
enum HeadlessEventKind {
    EventKey,       // a key code reaches the queue (extended keys are two events: 0 and the scan code)
    EventIdle,      // the operator does nothing for ms of virtual time
    EventSnapshot,  // the screen as it is now is kept for the test
    EventBlind,     // keys typed here were dropped unseen (the terminal was too small to show the screen)
};
struct HeadlessEvent {
    HeadlessEventKind kind;
    int value;  // the code of a key, the milliseconds of an idle step
};

// A change of the keying port's lines or of the sidetone, with its virtual time.
struct HeadlessMark {
    uint64_t us;
    int value;  // the register value, or the tone in Hz (0 = off)
};

// Why a headless run ended.
enum HeadlessEnd { EndReturned, EndExited, EndOutOfKeys, EndCrashed, EndTimeout };

// Everything the headless backend holds.
struct HeadlessState {
    uint64_t nowUs;                     // the virtual monotonic clock
    WallTime start;                     // the wall clock at nowUs 0
    uint64_t memAvailable;              // what the memory figures report
    bool portWorks;                     // whether opening a keying port succeeds
    bool portBusy;                      // whether another program holds every keying port
    std::vector<HeadlessEvent> script;  // the operator's keys and pauses
    size_t next;                        // next event of the script
    uint64_t idleEndUs;                 // end of the idle step in progress, 0 when none
    uint64_t exhaustedUs;               // virtual time the script ran out, 0 while it lasts
    std::vector<HeadlessMark> port;     // keying port writes (first entry of a run: open)
    std::vector<HeadlessMark> planned;  // port edges planned for instants the virtual clock has not reached
    uint64_t planLeadUs;                // the lead of a character's plan (0 unless a test sets it)
    std::vector<HeadlessMark> speaker;  // tone changes, at the times of their edges
    std::vector<HeadlessMark> sound;    // the sidetone stream's steps (SoundReady, SoundStart, SoundStop)
    std::vector<HeadlessMark> voice;    // the voice keyer's sound: n at the first sample of message n (99 a
                                        // recording heard back), 0 at its end
    std::vector<HeadlessMark> radioPtt; // the radio's CAT PTT: 1 asked on, 0 asked off; 11 the radio
                                        // keyed, 10 it released (each when the radio took the request)
    int portKind, portIndex;            // the port that was opened last
    void (*onSnapshot)();               // called for EventSnapshot
    void (*onEnd)(HeadlessEnd how, int code);  // called when the run ends; must not return
    bool shutDown;                      // the outside world was put back (Platform.shutdown ran)
};
extern HeadlessState Headless;

// How much virtual time a program may keep sleeping after the script has run out.
enum { HeadlessGraceMs = 60 * 60 * 1000 };

// Installs the headless entries in Platform and resets the backend (keeping the script and hooks).
void HeadlessInstall();

/* ----------------------------------------------- the keying executor's stand-in */

// Takes planned port edges: each is recorded in Headless.port at its own instant, once the virtual
// clock has reached it (the Backend entry).
void HeadlessPortPlan(const PortEdge* edges, int count);
// Records the planned edges the virtual clock has reached; the clock calls it whenever it moves.
void HeadlessKeyingCatchUp();
// Drops the planned edges not yet reached (the port is released).
void HeadlessKeyingCut();
