// The memory check and the reference lists read at start: "Points.lst" and "Stns.lst".
#include "keylog/store/lists.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "console/console.h"
#include "console/startfile.h"
#include "keylog/core/state.h"
#include "keylog/core/tables.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/memory.h"
#include "platform/program.h"
#include "platform/screen.h"

StationListState StationList;

enum { MemoryNeeded = 32000, BytesPerQso = 80, AltX = 45 };

/* --------------------------------------------------------- reading lines */

// Reads one line of a text file the store reads: at most cap characters (the rest is skipped), NUL bytes as
// spaces; -1 at the end. A read error stops the program with the common I/O report.
int StoreReadLine(TextFile* f, char* out, int cap) {
    int n = FileReadLine(f, out, cap);
    if (n < 0) {
        if (FileError() != 0) ProgramIoStop(FileError(), f->name);
        return -1;
    }
    for (int i = 0; i < n; i++)
        if (out[i] == 0) out[i] = ' ';
    return n;
}

// Closes a file that was only read; a failure stops the program.
void StoreCloseRead(TextFile* f) {
    if (!FileClose(f)) ProgramIoStop(FileError(), f->name);
}

// Reads a key; an extended key's scan code is read too and returned as 256 + code.
int StoreReadKey() {
    int key = KeyRead();
    return key == 0 ? 256 + KeyRead() : key;
}

// Alt+X at a start-up screen: the screen is reset and the program ends.
void StoreEmergencyExit() {
    ResetScreen();
    ProgramExit(0);
}

/* ------------------------------------------------------------ memory check */

// Sets QsoLimit from the largest free block and lets the operator leave; too little memory ends the program.
void CheckMemory() {
    uint64_t freeBytes = MemoryFree();
    OpenWindow(24, 10, 56, 11, 1, 15);
    if (freeBytes < MemoryNeeded) {
        ScreenWriteText(" Not enough free memory");
        ScreenNewLine();
        ScreenWriteText("   for operations...");
        ClockWait(3000);
        ResetScreen();
        // A run that could not start is no orderly end: the same code as a QSO that could not be saved.
        ProgramAfterExitNote("keylog: not enough free memory to keep the log");
        ProgramExit(1);
    }
    uint64_t largest = MemoryLargestBlock();
    uint64_t usable = largest > MemoryNeeded ? largest - MemoryNeeded : 0;
    uint64_t limit = usable / BytesPerQso;
    QsoTable.limit = limit > QsoTableSlots ? QsoTableSlots : (int)limit;
    char text[64];
    snprintf(text, sizeof text, "      %llu kB of free memory", (unsigned long long)(largest / 1000));
    ScreenWriteText(text);
    ScreenNewLine();
    snprintf(text, sizeof text, "     for more than %d QSOs!", QsoTable.limit / 100 * 100);
    ScreenWriteText(text);
    OpenWindow(26, 12, 56, 13, 0, 7);
    ScreenWriteText(" OK ?    Any key to continue,");
    ScreenNewLine();
    ScreenWriteText("      \"Alt+X\" to EXIT...");
    if (StoreReadKey() == 256 + AltX) StoreEmergencyExit();
    OpenWindow(24, 10, 56, 13, 1, 7);
}

/* ------------------------------------------------------------------ points */

// Parses a points line: numbers separated by one non-digit each, two digits counting, into slots 1-9.
void ParsePointsLine(const char* line) {
    const char* p = line;
    for (int slot = 1; slot <= 9 && *p; slot++) {
        int value = 0, digits = 0;
        while (*p >= '0' && *p <= '9') {
            if (digits < 2) value = value * 10 + (*p - '0');
            digits++;
            p++;
        }
        if (*p) p++;  // the separator
        PointsTable[slot] = (uint8_t)value;
    }
}

// Tells the operator that "Points.lst" is missing, or why it cannot be read; Alt+X leaves, any other
// key goes on.
static void ShowPointsMissing(int error) {
    OpenWindow(40, 15, 77, 18, 1, 15);
    WriteFileNoticeHead("Points.lst", error, "  (needed to detect QSOs points)");
    ScreenNewLine();
    ScreenWriteText("  OK ?    Any key to continue,");
    ScreenNewLine();
    ScreenWriteText("          \"Alt+X\" to EXIT...");
    if (StoreReadKey() == 256 + AltX) StoreEmergencyExit();
    OpenWindow(40, 15, 77, 18, 1, 15);
}

// Reads the row of "Points.lst" that the category digit chooses into PointsTable.
void LoadPoints() {
    int row = Station.category - '0';
    TextFile f;
    if (!FileOpenRead(&f, "Points.lst")) {
        ShowPointsMissing(FileError());
        return;
    }
    char line[71];
    for (int number = 1; number <= 9 && StoreReadLine(&f, line, 70) >= 0; number++)
        if (number == row) ParsePointsLine(line);
    StoreCloseRead(&f);
}

/* --------------------------------------------------------------- stations */

// The short code of a station line: up to three capitals after the last digit that a capital follows.
static void ShortCodeOf(const char* text, char code[4]) {
    int len = (int)strlen(text), at = -1;
    for (int p = 0; p + 1 < len; p++)
        if (text[p] >= '0' && text[p] <= '9' && text[p + 1] >= 'A' && text[p + 1] <= 'Z') at = p + 1;
    int n = 0;
    if (at >= 0)
        while (n < 3 && at + n < len && text[at + n] >= 'A' && text[at + n] <= 'Z') n++;
    memcpy(code, text + (at < 0 ? 0 : at), (size_t)n);
    code[n] = 0;
}

// Adds one "Stns.lst" line as a station: the call before the first space (or tab), the short code from its letters.
void AddStationLine(const char* line) {
    if (StationList.count >= StationListMax) return;
    char text[12];
    snprintf(text, sizeof text, "%.10s", line);
    if (strlen(text) < 10) strcat(text, " ");
    for (char* p = text; *p; p++)  // a tab or another control byte ends the call as a space does
        if ((unsigned char)*p < ' ') *p = ' ';
    int index = ++StationList.count;
    ShortCodeOf(text, StationList.code[index]);
    int n = (int)(strchr(text, ' ') ? strchr(text, ' ') - text : 0);
    if (n > 8) n = 8;
    memcpy(StationList.call[index], text, (size_t)n);
    StationList.call[index][n] = 0;
}

// Sorts the stations by short code; equal codes keep their order.
void SortStations() {
    for (int i = 2; i <= StationList.count; i++)
        for (int k = StationList.count; k >= i; k--)
            if (strcmp(StationList.code[k - 1], StationList.code[k]) > 0) {
                char code[4], call[9];
                memcpy(code, StationList.code[k - 1], sizeof code);
                memcpy(StationList.code[k - 1], StationList.code[k], sizeof code);
                memcpy(StationList.code[k], code, sizeof code);
                memcpy(call, StationList.call[k - 1], sizeof call);
                memcpy(StationList.call[k - 1], StationList.call[k], sizeof call);
                memcpy(StationList.call[k], call, sizeof call);
            }
}

// Reads "Stns.lst" (at most 255 lines) into StationList and sorts it; silent when the file is missing.
void LoadStations() {
    StationList.count = 0;
    TextFile f;
    if (!StartFileOpenRead(&f, "Stns.lst")) return;
    char line[11];
    while (StationList.count < StationListMax && StoreReadLine(&f, line, 10) >= 0) AddStationLine(line);
    StoreCloseRead(&f);
    SortStations();
}
