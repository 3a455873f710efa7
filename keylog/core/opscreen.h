// The operating screen: banner, layout, key bar, last QSOs, tour table, rate meter, help.
#pragma once
#include <stddef.h>

// The banner screen of the start-up.
void ShowBanner();
// Draws the whole operating screen once after the set-up screens.
void DrawOperatingScreen();
// The eleven function-key boxes of rows 23-25.
void DrawKeyBar();
// The labels of the key bar, those of the message being keyed (and AUTO while the auto-sender runs) lit.
void ShowSendingSign();
// The last six kept QSOs, newest on row 20.
void ShowLastQsos();
// The tour table (columns 42-54, rows 5-12) and the cleared rest of row 12.
void ShowTourTable();
// The line of tour t in the tour table, as the table and the current tour's refresh draw it.
void TourLineText(int t, char* out, size_t cap);
// The total QSOs and points of the Sum row, in the cells of the whole draw.
void DrawSumNumbers();
// The rate number and bars, at each new minute.
void ShowRate();
// Alt+H: shows or hides the help panel.
void ToggleHelp();
// Draws the help page at the current offset.
void ShowHelp();
// PgUp (-1) or PgDn (+1) while the help panel is shown.
void StepHelpPage(int direction);
// Makes the active entry field's window current with the cursor at its column.
void PlaceEntryCursor();
// A new minute for the rate meter: empties the minutes skipped since the last one, sets the
// slot and block of minute (0-59) and redraws the meter. stamp counts minutes from a fixed day.
void StepRateMinute(long stamp, int minute);
// Takes a deleted QSO, logged in the minute stamp (counted as StepRateMinute counts), off the meter.
void ForgetRateQso(long qsoStamp);
// A QSO brought back counts in the meter again, as ForgetRateQso took it out.
void RememberRateQso(long qsoStamp);
