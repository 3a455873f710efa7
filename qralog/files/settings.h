// The settings file "ZOR.ini" and the station list "Stns.lst".
#pragma once

namespace qra {

// Reads "Stns.lst" (at most 512 stations) into QraStationList and sorts it by key; silent when missing.
void LoadStations();
// Adds one line of "Stns.lst" as a station: its call (the first 10 characters up to a space) and key.
void AddStationLine(const char* line);
// The key of a station's call: up to three letters A-Z that follow the last digit met before the
// first space or "/"; "" (never matched) when no digit comes first.
void StationKeyOf(const char* call, char key[4]);
// Sorts the stations by key in ascending byte order; stations with equal keys keep their order.
void SortStations();

// Reads "ZOR.ini": own call, band, sent number text; missing or malformed lines keep the defaults.
void ReadSettings();
// Writes "ZOR.ini" anew (own call, band number, sent number text), whole or not at all, and marks it
// read-only; a file that cannot be written keeps the old one and is noted for the report at the end.
void WriteSettings();

}  // namespace qra
