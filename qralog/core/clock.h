// The clock on the entry line, the date text, the rate meter and the sent number.
#pragma once

namespace qra {

// Reads the time: shows it, starts tours at each new hour and quarter hour, runs the rate meter at
// each new minute, rebuilds the date text when the day changes; then restores the cursor.
void ClockTick();
// The rate of the last ten minutes as a number and a bar (at each new minute).
void RateMeter();
// The date text and year text from the system date.
void ReadQraDate();
// Steps the sent number by +1 or -1 (0 keeps it; never below 0), rebuilds its text and shows it at column 34.
void ShowSentNumber(int step);
// The text of a sent number: "00" in front of 0-9, "0" in front of 10-99, at most 3 characters.
void SentTextOf(unsigned number, char out[4]);

}  // namespace qra
