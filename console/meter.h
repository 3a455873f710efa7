// The drawing of the ten-minute rate meter both programs show at the left of their operating screen:
// a bar for each ten-minute block of the hour over an axis from 0 to 60 minutes.
#pragma once

// Draws the bar of a block (1-6, columns 3b+1 and 3b+2) for a rate in QSOs an hour: a full block per 20
// and a half block on top for 10 more, growing up from row 11 in the colour given, on blue.
void MeterDrawBar(int block, int rate, int colour);
// Writes the axis on row 12: "0", an arrow left, a line, "min", a line, an arrow right and "60".
void MeterDrawAxis();
