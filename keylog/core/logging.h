// Logging a QSO: normalising, counting, scoring, writing, keeping; the score table.
#pragma once

// Scores a QSO with call (padded to 12) and normalised rcvd on band in the current tour:
// updates the worked table and the totals, sets pointsText ("-" or the points). Returns the points.
int ScoreQso(const char* call, const char* rcvd, int band, char pointsText[3]);
// Counts one QSO on band in the band, tour and grand totals.
void CountQso(int band);
// Logs the entry line's QSO (the main loop's request 3).
void LogQso();
// Redraws the per-band, tour and total counts.
void ShowScoreTable();
// Alt+Y / Ctrl+Y: removes the last QSO from memory and disk (its line kept in LogBaseName + ".del").
void DeleteLastQso();
// Alt+U: brings back the QSO the last Alt+Y or Ctrl+Y deleted, while no QSO has been logged since;
// false when there is none to bring back (nothing changes).
bool RestoreDeletedQso();
