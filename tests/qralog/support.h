// Shared set-up for qralog tests: the station on its operating screen without the start-up screens.
#pragma once
#include <string>
#include <vector>

#include "tests/harness/harness.h"

// Puts qralog on its operating screen as station QQ1ABC on band 1 in mode (1 CW, 2 SB) with the next
// sent number firstNumber, as after a start without an old log (the log file holds no header).
void QralogOperatingScreen(int mode = 1, int firstNumber = 1);
// Runs main-loop passes for ever (a scripted run ends when its keys are used up).
[[noreturn]] void QralogRunPasses();
// The entry line's state as one text: call|rcvd|active|cursor|request|band|mode|sent.
std::string QralogEntrySummary();
// A log line laid out from its fields as the log file has it (date DEC.23.2026), with CR LF.
std::string QralogLine(const char* band, const char* mode, const char* time, const char* call, const char* sent,
                       const char* rcvd, char points);
// A screen text in UTF-8 (the CP866 glyphs the screens use; other bytes outside ASCII as \xNN),
// trailing spaces cut.
std::string QralogReadable(const std::string& cp866);
// Compares len columns from col of the rows from first on with the expected texts (UTF-8,
// trailing spaces not needed); a row that differs is reported with its number.
void QralogExpectArea(const HarnessScreen& s, int col, int len, int first, const std::vector<std::string>& rows);
// Logs a QSO with the call and received exchange straight through LogQso, as a pass of the main
// loop would: the sent number stepped first, the clock ticked, " TOUR" taken down after.
void QralogLogDirect(const char* call, const char* rcvd);
