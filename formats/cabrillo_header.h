// The Cabrillo header lines an operator keeps in "Cabrillo.hdr" in the contest folder (name, address,
// power, club, soapbox ...): each line is checked and, when it is a tag the committees' robots know
// with a value Cabrillo 3.0 allows, put into every .cbr as it was written. A tag of the file replaces
// the one the program would write; a line that cannot be taken is left out and named in one report.
#pragma once

enum { CabrilloHeaderLines = 40, CabrilloHeaderLineMax = 200, CabrilloHeaderReportMax = 150 };

// The lines taken from the file, and the report of those left out.
struct CabrilloHeader {
    char lines[CabrilloHeaderLines][CabrilloHeaderLineMax + 1];  // the lines as written, in file order
    char tags[CabrilloHeaderLines][24];                          // the tag of each line, upper case
    int count;
    char report[CabrilloHeaderReportMax + 1];  // "Cabrillo.hdr: left out ..." or "" when every line was taken
                                               // (short enough for a line kept for after the end)
    int leftOut;                               // lines left out
};

// The name of the file, in the contest folder.
extern const char CabrilloHeaderName[];

// Empties a header.
void CabrilloHeaderClear(CabrilloHeader* h);
// Takes line number lineNumber (1-based) of the file; too long when it did not fit the line buffer.
// A blank line is skipped; one that cannot be taken is noted in the report.
void CabrilloHeaderTake(CabrilloHeader* h, const char* line, int lineNumber, bool tooLong);
// The index of the header's line with tag (upper case), or -1.
int CabrilloHeaderFind(const CabrilloHeader* h, const char* tag);
// Notes in the report that the file could not be read at all, with the reason.
void CabrilloHeaderUnreadable(CabrilloHeader* h, const char* reason);
