// The per-band log files written at quit when the operator asks for them.
#pragma once

// Writes base name + "." + the band's file-name text for every band with QSO points, each QSO in its own mode.
void WriteBandFiles();
// Builds the band-file line of a kept QSO entry on band (the log line's layout); false for no entry.
bool MakeBandFileLine(int index, int band, char out[80]);
