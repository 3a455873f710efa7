// The end of a run: the quit dialog and everything written on the way out.
#pragma once

// Alt+Q / Alt+X: asks, then ends the run (settings, closing block, summaries, band files);
// any answer but Y returns with the screen as it was.
void QuitDialog();
// The one-way quit sequence after Y: band files question, farewell, port, settings, files, end.
[[noreturn]] void QuitSequence();
// The farewell picture: coloured dots and the good-luck line at a random place.
void DrawFarewell();
// Writes "Vel_Brod.ini" (five lines) in place of the old one and marks it read-only; a file that
// cannot be written leaves the old one and is noted for the report.
void SaveSettings();
