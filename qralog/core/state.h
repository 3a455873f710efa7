// qralog's shared state: the single-instance records that the core (entry line,
// scoring, screen, clock) and the files part (start-up, log editor, quit) read
// and change. Each record names the part that owns it; the others read it or
// call the owner's operations.
//
// All of qralog lives in namespace qra: many of its operations share their names
// with keylog's (LogQso, ScoreQso, DispatchKey, EditLog), and the test programs
// link both loggers.
#pragma once
#include <stdint.h>

#include "platform/files.h"

namespace qra {

/* ------------------------------------------------------------ the sizes */

enum {
    BandCount = 2,          // 1 = 1.8 MHz, 2 = 3.5 MHz
    ModeCount = 2,          // 1 = CW, 2 = SB
    TourMax = 8,            // tour 8 collects everything after it
    LogSlots = 5000,        // the table of QraLogEntry references
    WorkedFirstCapacity = 2000,  // the worked table starts with room for 2000 and grows
    StationListMax = 512,   // stations read from "Stns.lst"
    CallCapacity = 12,      // call field and the call of a QSO
    RcvdCapacity = 7,       // received field and the received exchange of a QSO
    SentCapacity = 3,       // sent number text
    EntryTextCapacity = 50, // a QraLogEntry text (48 characters as logged)
    LogLineLength = 66,     // a QSO line of the log file
};

enum ModeIndex { ModeCw = 1, ModeSb = 2 };
enum EntryFieldId { FieldCall = 1, FieldRcvd = 2 };
enum LoopRequestValue { RequestNone = 0, RequestRedraw = 1, RequestDrop = 2, RequestLog = 3 };

/* ------------------------------------------- station settings (start-up) */

// The station: what "ZOR.ini" and the start-up prompts give, and the band, mode and
// sent number of the QSO in hand (the entry line and the log editor change them).
struct QraStationState {
    char ownCall[CallCapacity + 1];   // own call ("" until the settings file or the prompt gives it)
    char baseName[CallCapacity + 1];  // the own call as a file-name stem: upper-cased, A-Z, 0-9 and
                                      // "-" kept, every other character "-" (MakeQraFileNames)
    int band;                         // current band 1-2 (settings file line 2), initially 1
    int mode;                         // current mode, a ModeIndex, initially CW
    unsigned sentNumber;              // sent number, 16-bit (0-65535), initially 1
    char sentText[SentCapacity + 1];  // its text ("001"), kept in step by ShowSentNumber; line 3 of the
                                      // settings file and the sent-number prompt edit the text
    bool sentHeldAtZero;              // a step down from 0 was held at 0: the next step up only gives it back
};
extern QraStationState QraStation;

// Name of the settings file in the current directory.
extern const char QraSettingsName[];  // "ZOR.ini"

// The station list of "Stns.lst" (start-up reads it; ExpandAbbreviation searches it).
struct QraStationListState {
    char call[StationListMax + 1][CallCapacity + 1];  // 1-based: call[1..count], at most 10 characters
    char key[StationListMax + 1][4];                  // its key, at most 3 letters ("" never matches)
    int count;                                        // stations loaded; sorted by key after loading
};
extern QraStationListState QraStationList;

/* ----------------------------------------------- date and time (clock) */

// The texts a QSO is stamped with. The clock keeps them current; the replay and the
// rewrite set dateText to each QSO they read back (ReadQraDate puts today's back).
struct QraTextsState {
    char dateText[7];    // month abbreviation and two-digit day, "DEC.23"
    char yearText[5];    // "2026" (initially "2000")
    char hourText[3];    // "12"
    char minuteText[3];  // "05"
    char secondText[3];  // "59"
    char timeText[6];    // hour text, ":", minute text ("12:05"); set at every new minute
};
extern QraTextsState QraTexts;

/* ------------------------------------------------- main loop and entry line */

// LogQso's request of the current pass: a LoopRequestValue; RequestLog (3) at start.
struct QraLoopState {
    int request;  // LoopRequest
};
extern QraLoopState QraLoop;

// The entry line of row 21: the QSO being typed and where its cursor is.
struct QraEntryState {
    char call[CallCapacity + 1];  // call field: "A"-"Z", "0"-"9", "/" and "?"
    char rcvd[RcvdCapacity + 1];  // received field: "0"-"9", "/" and "?"
    int active;                   // FieldCall or FieldRcvd
    int cursor;                   // 1-based position in the active field, 1 .. length + 1
    int lastKey;                  // code of the last key read, a-z made upper case
    bool helpShown;               // the help panel is up
    bool dupe;                    // duplicate flag: the call in hand (or the QSO being scored) is a duplicate
    int partialBand;              // band whose worked flags the partial check reads (taken each pass)
};
extern QraEntryState QraEntry;

/* ------------------------------------------------------------ scoring */

// One worked station: the first 8 characters of its call and its band flags.
struct QraWorkedStation {
    char text[15];  // 14 characters: call part (1-8), flags (9-14): character 10 + band is "1" when
                    // worked on that band in the current tour (only 11 and 12 are used); NUL
};

// QraWorkedTable: the stations worked in the contest, sorted by their call part (byte order).
// It has room for 2000 and grows past them, so no station is ever dropped or overwritten.
struct QraWorkedTableState {
    QraWorkedStation* entries;  // 1-based: entries[1..count]
    int count;                  // stations in use
    int capacity;               // slots allocated (index 0 unused)
};
extern QraWorkedTableState QraWorkedTable;

// Totals of a band, and of the whole contest (QraGrandTotals). 32-bit, so no sum ever wraps.
struct QraTotals {
    uint32_t qsos;       // QSOs logged, duplicates included
    uint32_t qsoPoints;  // 6 per CW QSO, 3 per SB QSO (duplicates score nothing)
    uint32_t qraPoints;  // 10 or 20 per new station
};
extern QraTotals QraBandTotals[BandCount + 1];  // by band 1-2
extern QraTotals QraGrandTotals;

// Totals of one tour.
struct QraTourTotal {
    uint32_t qsos;    // QSOs logged in the tour
    uint32_t points;  // QSO points and QRA points together
};
extern QraTourTotal QraTourTotals[TourMax + 1];  // by tour 1-8

// Tours and the tour clock.
struct QraTourState {
    int current;       // current tour 1-8
    bool markerShown;  // " TOUR" stands at columns 49-53 of row 21
    int lastHour;      // tour clock: hour of the last time seen, 25 = none yet
    int lastMinute;    // tour clock: minute of the last time seen, 60 = none yet
};
extern QraTourState QraTour;

/* ------------------------------------------------------------ the log */

// One logged QSO in memory: a heap block of 56 bytes of its own.
struct QraLogEntry {
    char text[EntryTextCapacity + 1];  // 48 characters as logged (an edited line is cut here, its points blank), NUL
    char year[5];                      // the year the QSO was logged in ("2026"), so a rewrite keeps it; ""
                                       // when unknown
};
static_assert(sizeof(QraLogEntry) == 56, "a QSO block is 56 bytes");

// The in-memory log, in logging order (1 = oldest).
struct QraLogTableState {
    QraLogEntry* entries[LogSlots + 1];  // 1-based: entries[1..count]
    int count;                           // QSOs in memory
    int limit;                           // capacity from the memory check, never above LogSlots
    int missing;                         // QSOs in the log file that are not in memory (limit or memory
                                         // reached): while above 0 a rewrite would lose them
};
extern QraLogTableState QraLogTable;

// The log files. The QSO append opens, writes, syncs and closes within LogQso; the
// header, the replay and a rewrite write the new log through `out`, which
// WriteQraLogHeader starts as an atomic rewrite: a temporary file until FileCommit
// renames it over logName.
struct QraLogFileState {
    TextFile out;                       // the new log being written (header, replay, rewrite)
    char logName[FileNameMax + 1];      // base name + ".all"
    char backupName[FileNameMax + 1];   // base name + ".bak"
    char summaryName[FileNameMax + 1];  // base name + ".sum"
    char russianName[FileNameMax + 1];  // base name + ".rus"
    char deletedName[FileNameMax + 1];  // base name + ".del": every QSO the log editor removed, appended
    bool rewriting;                     // a rewrite runs: a failure of the new log gives it up, no stop
    int rewriteError;                   // why the last rewrite could not be written, 0 when it was: the
                                        // log on disk stayed as it was and memory was read back from it
};
extern QraLogFileState QraLogFile;

/* ------------------------------------------------------- rate meter and clock */

// The rate meter: QSOs of the last ten minutes, one counter per minute.
struct QraRateState {
    uint16_t counters[12];  // slots 1-11 (1-10 used: minute mod 10 + 1)
    int slot;               // current minute slot, 0 until the first clock tick
    int column;             // current ten-minute column 1-6 (minute div 10 + 1)
    int previousColumn;     // column of the previous meter, 0 for none
    int rate;               // QSOs per hour over the last ten minutes
    long lastStamp;         // the minute (counted from a fixed day) the counters were stepped to, -1 before
};
extern QraRateState QraRate;

// What the clock last showed.
struct QraClockState {
    int lastSecond;    // 60 before the first tick
    bool forceMinute;  // the first tick runs the minute step even when the minute is unchanged
    long dateRead;     // the day the date text was last built from (year*10000 + month*100 + day), 0 before
};
extern QraClockState QraClock;

}  // namespace qra
