// Readers of the two export formats, written for the tests from the formats' own rules and sharing
// nothing with the programs: they read back what the programs wrote.
#pragma once
#include <map>
#include <string>
#include <vector>

// One ADIF record: its fields by upper-case name.
using AdifFields = std::map<std::string, std::string>;

// Reads an ADIF file: the header up to <EOH> into *header, then the records up to each <EOR>. A field is
// <NAME:LENGTH> or <NAME:LENGTH:TYPE> followed by LENGTH bytes. Gives false and *error when the text is
// not well formed (a tag without its ">", a length past the end, a record without <EOR>).
bool ReadAdif(const std::string& text, AdifFields* header, std::vector<AdifFields>* records, std::string* error);

// One Cabrillo QSO line taken apart by its blanks.
struct CabrilloQso {
    std::string freq, mode, date, time, sentCall, rcvdCall;
    std::vector<std::string> sent, rcvd;  // the exchange fields
};

// A Cabrillo log: the header tags, the QSO lines, and whether it began and ended as it must.
struct CabrilloLog {
    std::map<std::string, std::string> tags;
    std::vector<CabrilloQso> qsos;
    bool started = false, ended = false, crlf = true, ascii = true;
};

// Reads a Cabrillo log whose QSO lines carry exchangeFields fields for each side.
CabrilloLog ReadCabrillo(const std::string& text, int exchangeFields);

// The date of a log's date text as Cabrillo writes it ("DEC.24.2026" -> "2026-12-24").
std::string CabrilloDateOf(const char* logDate);
// The final score of an English summary: the number after the "=" of its FINAL SCORE line; "" for none.
std::string SummaryFinalScore(const std::string& summary);
// Lines joined into a file's text, each ended with CR LF.
std::string JoinedLines(const std::vector<std::string>& lines);
