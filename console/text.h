// Small text routines both programs share: the date texts and the taking apart of log lines.
#pragma once

#include <stddef.h>

#include "platform/backend.h"

// Capacity of a field taken by NextField (the caller's array holds one byte more).
enum { NextFieldCapacity = 12 };

// True for the total line of a closing block: "SCORE" stands in it before its first ":" (or it has
// none). A QSO line has its first ":" in the time, so a call holding "SCORE" is still a QSO.
bool IsScoreLine(const char* line);
// Drops the first space-delimited field of line and the spaces after it.
void SkipField(char* line);
// Takes the next space-delimited field off the front of line into field (cut to 12 characters).
void NextField(char* line, char field[NextFieldCapacity + 1]);
// Makes every control byte of a line read from a file (a tab, a NUL, any byte below 32, and 127) a
// space, so fields typed apart by any of them are found apart.
void BlankControlBytes(char* line, int len);
// True when the text begins with a time as a log line holds it: one or two digits, ":", one or two
// digits, then a space or the end.
bool StartsWithTime(const char* text);
// True when the text begins with a time of the day the editors take: two digits, ":", two digits, at
// most 23:59, then a space or the end.
bool StartsWithDayTime(const char* text);

// Drops the spaces before and after a text, in place.
void TrimSpaces(char* text);
// The own call line 1 of a settings file gives (out holds cap + 1 bytes): without the spaces around it,
// a-z upper-cased, cut to cap characters; "" (no call) when the line holds a control byte (below 32, or 127).
void OwnCallOfLine(const char* line, int cap, char* out);
// Width of the own-call prompt's field: a longer call could never have been typed there.
enum { OwnCallWidth = 8 };
// The own call of a settings file's line as the own-call prompt would take it: OwnCallOfLine, and no
// call (out empty, so the start-up asks for one) when it is longer than OwnCallWidth; out holds 13 bytes.
void OwnCallOfSettings(const char* line, char* out);
// Appends value right-aligned in width to the text in line (capacity cap). A number that fills its
// column right after a number or a sign gets a space first: the line widens, numbers never run
// together. A label's colon or a space before it is separation enough.
void AppendNumber(char* line, size_t cap, unsigned long long value, int width);

// The base of the log's file names: the own call without spaces around it, cut to cap characters, a-z
// upper-cased and every character but A-Z, 0-9 and "-" made a "-", so "/" becomes "-" and no name can
// leave the directory.
void BaseNameOf(const char* call, int cap, char* out);

// The date text of a date (month text and two-digit day, "FEB.27") and its year text.
void DateTextOf(const WallTime* when, char date[7], char year[5]);
// The date text and year text of today's date from the system clock.
void ReadDateText(char date[7], char year[5]);
// Minutes since 1970-01-01 00:00 of a wall time (hour and minute out of range count as 0), so that
// a new minute is seen across hours and days.
long MinuteStampOf(const WallTime* when);
