// The QSO record that the committee and logbook formats are written from, and the pieces both
// formats share: bands, frequencies, dates and ASCII-only texts. Neither format knows which program
// logged the QSOs; each program turns its own log entries into these records.
#pragma once

#include <stdint.h>

enum ExportMode { ExportCw = 1, ExportPhone = 2 };

enum { ExportCallMax = 15, ExportTextMax = 11 };

// One QSO as the exports take it.
struct ExportQso {
    int year, month, day;       // the QSO's own date
    int hour, minute;           // the time as logged (UTC)
    int bandKhz;                // the band by its lower edge in kHz: 1800, 3500, 7000, 14000, 21000, 28000
    uint64_t frequencyHz;       // the real frequency of the QSO; 0 when unknown (Cabrillo writes the band's edge)
    int mode;                   // an ExportMode
    char call[ExportCallMax + 1];             // the worked call as logged
    char sentReport[ExportTextMax + 1];       // "599" / "59", or "" when the contest sends no report
    char sentExchange[ExportTextMax + 1];     // the sent exchange ("1007", "001")
    char rcvdReport[ExportTextMax + 1];       // as sentReport, received
    char rcvdExchange[ExportTextMax + 1];     // the received exchange without its padding ("2005", "?")
    int sentSerial, rcvdSerial;               // the serial numbers as numbers, -1 when not numeric
};

// A date and time of day (the moment a file is made).
struct ExportStamp {
    int year, month, day, hour, minute, second;
};

// The whole log as the exports take it.
struct ExportLog {
    const char* contest;       // the contest's name as the program knows it (made into CONTEST by the writers)
    const char* ownCall;       // the station's call
    const char* program;       // "keylog"
    const char* version;       // "1.0"
    uint64_t claimedScore;     // the final score as the summary gives it
    int emptyMode;             // the ExportMode a log without QSOs is in
    ExportStamp created;       // when the files are made
    const ExportQso* qsos;     // in logging order
    int count;
    const struct CabrilloHeader* header = nullptr;  // the operator's Cabrillo header lines, or none
};

// Where the writers put their lines (each without its line end).
typedef void (*ExportLineSink)(void* to, const char* line);

// An ExportQso with every text empty, no frequency and no serial numbers.
void ExportQsoClear(ExportQso* q);
// The lower edge in kHz of a band given by its name in MHz ("1.8", "3.5", "7", "14", "21", "28"); 0 for none.
int ExportBandEdgeOfMhz(const char* mhz);
// The band's name in metres as ADIF writes it ("160m" ... "10m") by its lower edge; "" for an unknown band.
const char* ExportBandMetres(int bandKhz);
// The QSO's own frequency in hertz when it is known and lies within the QSO's band, else 0.
uint64_t ExportKnownFrequencyHz(const ExportQso& q);
// The frequency a QSO is written with, in hertz: its own (ExportKnownFrequencyHz), else the band's lower
// edge.
uint64_t ExportFrequencyHz(const ExportQso& q);
// Copies text cut to cap bytes, every byte outside printable ASCII made "?".
void ExportAsciiText(const char* text, char* out, int cap);
// The CONTEST value of a contest name: upper case, each run of characters other than A-Z and 0-9 one "-",
// none at either end.
void ExportContestId(const char* name, char* out, int cap);
// The month 1-12 of a three-letter month abbreviation at the front of text ("FEB"); 0 for none.
int ExportMonthOf(const char* text);
// Sets the date of q from a date text ("FEB.27", month abbreviation and day) and a year text ("2026");
// false, and q unchanged, when they hold no valid date.
bool ExportSetDate(ExportQso* q, const char* dateText, const char* yearText);
// Sets the time of q from a time text ("13:14"); false, and q unchanged, when it holds no valid time.
bool ExportSetTime(ExportQso* q, const char* timeText);
