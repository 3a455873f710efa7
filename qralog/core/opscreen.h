// The operating screen: its fixed layout and the live score cells, last QSOs, band and mode.
#pragma once

namespace qra {

// Draws the whole operating screen once, at the end of the start-up.
void DrawOperatingScreen();
// The band cells, the current tour's cell and the totals.
void ShowScores();
// The cells of tours 1 to the current one (at most 8) from row 4, columns 45-52.
void ShowTourCells();
// The six newest QSOs in memory, newest on row 20.
void ShowLastQsos();
// The band name on the entry line and the scores; asks for a redraw.
void ShowBand();
// The mode name on the entry line; asks for a redraw.
void ShowMode();

}  // namespace qra
