// The memory check and the reference lists read at start: points and known stations.
#pragma once

#include "platform/files.h"

enum { StationListMax = 255 };

// Known stations with their short codes, sorted by short code.
struct StationListState {
    char call[StationListMax + 1][9];  // 1-based, at most 8 characters
    char code[StationListMax + 1][4];  // at most 3 capital letters, possibly empty
    int count;
};
extern StationListState StationList;

// Sets QsoLimit from the free memory, or ends the program when too little is left.
void CheckMemory();
// Reads "Points.lst" into PointsTable; warns when it is missing.
void LoadPoints();
// Reads "Stns.lst" into StationList and sorts it by short code.
void LoadStations();

// Parses one points line into PointsTable slots 1-9 (slots past the line's end keep their values).
void ParsePointsLine(const char* line);
// Adds one "Stns.lst" line (at most 10 characters) as a station with its short code.
void AddStationLine(const char* line);
// Sorts StationList by short code, keeping the file order of equal codes.
void SortStations();

/* ------------------------------ shared by the store's file readers and start-up screens */

// Reads one line of at most cap characters (out needs cap + 1 bytes), NUL bytes as spaces; -1 at the end.
// A read error stops the program with the common I/O report.
int StoreReadLine(TextFile* f, char* out, int cap);
// Closes a file that was only read; a failure stops the program.
void StoreCloseRead(TextFile* f);
// Reads a key; an extended key comes back as 256 + its scan code.
int StoreReadKey();
// Alt+X on a start-up screen: resets the screen and ends the program with exit code 0.
[[noreturn]] void StoreEmergencyExit();
