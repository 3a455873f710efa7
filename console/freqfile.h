// A log's side file of QSO frequencies, shared by both programs: one line per QSO logged with a radio
// set up, the QSO's key (the fields that tell it apart in its log) and the frequency in Hz, so the log
// itself keeps its layout. The newest line of a key holds; a frequency of 0 means none was known.
#pragma once
#include <stdint.h>

// Longest key a program builds.
enum { FreqKeyCapacity = 40 };

// Names the side file of the log in use; it is read at the first look-up after a change of name.
void FreqFileUse(const char* name);
// The frequency kept for a key, 0 when none.
uint64_t FreqFileLookup(const char* key);
// Appends a key's line and syncs it; false (nothing kept) when the file cannot be written.
bool FreqFileAppend(const char* key, uint64_t hz);
// Joins texts into a key: each with its spaces cut off both ends, one space between them.
void FreqKeyJoin(const char* const* parts, int count, char out[FreqKeyCapacity + 1]);
