// The contest rules of qralog: the worked table, QSO and QRA points, the counters and the tours.
#pragma once

namespace qra {

// Adds one QSO to the band's totals, the current tour's and the grand totals.
void CountQso(int band);
// Scores a QSO (call padded to 12) on band in mode against the worked table and the current tour:
// returns the points character ("6", "3", or "-" for a duplicate, which sets QraEntry.dupe) and
// gives the QRA text ("10" or "20" for a new station, " " for one worked before).
char ScoreQso(const char* call, int band, int mode, char qraText[3]);
// A new tour: every station may be worked again; announce shows " TOUR" on row 21. The tour
// number steps on only when the current tour has points and is below 8.
void StartTour(bool announce);
// True when minute lies in another quarter hour (0-14, 15-29, 30-44, 45-59) than last.
bool IsNewQuarter(int minute, int last);
// Zeroes the band, tour and grand totals, empties the worked table, tour 1.
void ResetQraCounters();
// Looks a call part (8 characters) up by halving; true when found. pos gets its place, or the
// place where it would be inserted.
bool FindWorked(const char* key8, int* pos);

}  // namespace qra
