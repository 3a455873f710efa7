// keylog's shared state: the single-instance records that the operating core,
// the log store, the keyer and the reports all read and change. Each record
// belongs to one subsystem (named above it); others only read it or call the
// owner's operations.
#pragma once
#include <stdint.h>

#include "keylog/core/tables.h"

/* ------------------------------------------------- station (log store) */

// The station settings and the exchange state.
struct StationState {
    char contestName[44];   // first line of every log and summary file
    char subtitle[32];      // second line, or "" unless the name is the built-in one
    char ownCall[13];       // the station's call, stem of the file names
    int band;               // current band of the entry line, BandIndex 1-6
    int modeCode;           // 1 CW operating, 2 SB operating, 3 CW writelog, 4 SB writelog
    bool isOperating;       // true for OPERATING (real time), false for WRITELOG
    char category;          // the category digit '0'-'9', first character of the sent text
    char lastSent[6];       // sent text of the last logged QSO (from the settings file at start)
    char lastCall[13];      // call of the last logged QSO
    int sentSerial;         // serial number of the next QSO minus one (stepped when an entry begins)
    int speedIndex;         // keying speed 1-22
    int portChoice;         // keying port choice 1-7 as read (anything else is shown as none)
};
extern StationState Station;

/* ------------------------------------------------ main loop (operating core) */

enum LoopRequestValue { RequestNone = 0, RequestRedraw = 1, RequestDiscard = 2, RequestLog = 3 };

// What the current pass of the main loop asks for, and the pass's own counters.
struct LoopState {
    int request;    // LoopRequest: a LoopRequestValue; 3 at start
    int sendCount;  // messages sent for the entry in hand
};
extern LoopState Loop;

/* --------------------------------------------- entry line (operating core) */

enum EntryFieldId { FieldCall = 1, FieldRcvd = 2 };

// The entry line: the QSO in hand and where the cursor is.
struct EntryState {
    char call[13];        // call-sign field, at most 12 characters
    char rcvd[6];         // received-number field, at most 5 characters
    int active;           // FieldCall or FieldRcvd
    int cursor;           // 1-based column in the active field, at most length + 1
    bool cqMode;          // calling CQ (true) or search and pounce
    bool dupe;            // the call is a duplicate on the current band in this tour
    bool timeEditAsked;   // a key asked for the time editor (writelog operation)
    bool helpShown;       // the help panel occupies rows 2-18 of the right area
    int helpOffset;       // 0, 16 or 32
    bool newTourShown;    // " NEW TOUR" stands in the message area
};
extern EntryState Entry;

/* ---------------------------------------------- worked table (operating core) */

// One worked station: the call padded to 8 and a flag per band ("1" or space).
struct WorkedStation {
    char text[15];  // 14 characters: call (8) and six band flags
};

// The sorted worked stations; grows past its first 2000 rather than drop one.
struct WorkedTableState {
    WorkedStation* entries;  // 1-based: entries[1..count]
    int count;               // WorkedCount
    int capacity;            // slots allocated (index 0 unused)
};
extern WorkedTableState Worked;

/* ---------------------------------------------- clock and tours (log store) */

// The tour clock: the last time seen, which the live clock and the time editor compare with.
struct TourState {
    int lastHour, lastMinute;  // 13 and 0 when no QSO was read back
    char hourText[3];          // the last hour as two digits
    int current;               // current tour 1-12
    char baseName[13];         // LogBaseName: the own call made safe as a file name
};
extern TourState Tour;

/* ---------------------------------------------- rate meter (operating core) */

// Ten per-minute counters and the bar being drawn.
struct RateState {
    uint8_t counters[12];  // 1-11 used; 1-10 are the last ten minutes
    int slot;              // current minute slot 1-10
    int block;             // current ten-minute block 1-6
    int previousBlock;     // block of the previous call, 0 for none
    long lastStamp;        // the minute (counted from a fixed day) the counters were stepped to, -1 before the first
};
extern RateState Rate;

/* --------------------------------------------------- clock (operating core) */

// What the live clock last showed.
struct ClockShownState {
    bool firstRefresh;  // the first refresh draws everything even when nothing changed
    int lastSecond;     // -1 before the first refresh
    char secondText[3];
    long dateRead;      // the day ReadDate last took (year*10000 + month*100 + day), 0 before the first
};
extern ClockShownState ClockShown;
