// The QSO record of qralog: the band and mode tables, the two fixed-column layouts
// of a QSO (the in-memory QraLogEntry text and the line of the log file), the
// in-memory log and the names of the log files.
#pragma once

namespace qra {

struct QraLogEntry;

// Band names by band 1-2 ("1.8", "3.5"); index 0 is "".
extern const char* const BandName[3];
// Mode names by mode 1-2 ("CW", "SB"); index 0 is "".
extern const char* const ModeName[3];

// The band of a text: "1," or "1." at its start is band 1, everything else band 2.
int BandFromText(const char* text);
// True when a text begins with a band as a word: "1.8" or "3.5" (or "1,8", "3,5"), then a space or
// the end.
bool IsBandWord(const char* text);
// The report of a mode in the log line: "599 " in CW, "59  " in SB.
const char* ReportOf(int mode);
// Copies text padded with spaces (and cut) to exactly width characters, NUL-terminated.
void PadText(const char* text, int width, char* out);
// The received exchange as LogQso stores it: "/" first gets "000", second "00", third "0" in front;
// without "/" a lone "?" becomes "?" and six spaces, one character gets "00", two "0"; 7 characters.
void NormaliseRcvd(const char* typed, char out[8]);

// The fields of one QSO as both layouts take them (each text cut or padded to its width).
struct QsoFields {
    const char* dateText;  // 6, "DEC.23"
    const char* yearText;  // 4, "2026"
    const char* bandText;  // 3, "1.8"
    const char* modeText;  // 2, "CW"
    int mode;              // ModeCw or ModeSb: the report of the log line
    const char* timeText;  // 5, "12:05"
    const char* call;      // 12, padded
    const char* sentText;  // 3, "007"
    const char* rcvd;      // 7, padded
    char points;           // "6", "3" or "-"
};

// Builds the 48-character QraLogEntry text.
void MakeEntryText(const QsoFields& q, char out[56]);
// Builds the 66-character log line (without its line end).
void MakeLogLine(const QsoFields& q, char out[67]);

// Adds a QraLogEntry to the in-memory log while it has room (the limit, a free 56-byte block), with
// the QSO's year (four digits, or anything else for a QSO of an unknown year); otherwise counts the
// QSO as missing from memory and returns false.
bool StoreEntry(const char* text, const char* year = "");
// The year of a QSO in memory: its own, or the current year text when it has none.
const char* EntryYearText(const QraLogEntry* entry);
// Frees the block of every QSO in memory (count and missing to 0).
void ClearEntries();

// Builds the base name of the own call (A-Z, 0-9 and "-" kept, every other character "-", at most
// 12) and the names of the log, backup and summary files from it.
void MakeQraFileNames(const char* ownCall);

}  // namespace qra
