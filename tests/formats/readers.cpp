// The test readers of ADIF and Cabrillo.
#include "tests/formats/readers.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <sstream>

// Reads one tag at text[*at] ("<" already there): its name, and its length when it has one (else -1).
static bool ReadTag(const std::string& text, size_t* at, std::string* name, long* length, std::string* error) {
    size_t close = text.find('>', *at);
    if (close == std::string::npos) {
        *error = "a tag without its \">\" at " + std::to_string(*at);
        return false;
    }
    std::string inside = text.substr(*at + 1, close - *at - 1);
    *at = close + 1;
    size_t colon = inside.find(':');
    *name = inside.substr(0, colon);
    for (auto& c : *name) c = (char)toupper((unsigned char)c);
    *length = -1;
    if (colon == std::string::npos) return true;
    // A second colon ends the digits, so "FREQ:5:N" gives "5". Without one, find gives npos and
    // the huge count makes substr take the rest.
    std::string digits = inside.substr(colon + 1, inside.find(':', colon + 1) - colon - 1);
    // stol would accept a leading blank or sign, so the text must be digits alone before it gets
    // there.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
        *error = "a length that is no number in <" + inside + ">";
        return false;
    }
    *length = std::stol(digits);
    return true;
}

// Hops from "<" to "<" and lets ReadTag move past each tag, so line ends and free text between
// fields are skipped. Records are appended and *header is written just at <EOH>, so pass both in
// empty.
bool ReadAdif(const std::string& text, AdifFields* header, std::vector<AdifFields>* records, std::string* error) {
    size_t at = 0;
    bool inHeader = text.empty() || text[0] != '<';  // a file that begins with a tag has no header
    AdifFields current;
    for (;;) {
        size_t open = text.find('<', at);
        if (open == std::string::npos) break;
        at = open;
        std::string name;
        long length;
        if (!ReadTag(text, &at, &name, &length, error)) return false;
        if (name == "EOH") {
            *header = current;
            current.clear();
            inHeader = false;
            continue;
        }
        if (name == "EOR") {
            if (inHeader) {
                *error = "a record before <EOH>";
                return false;
            }
            records->push_back(current);
            current.clear();
            continue;
        }
        // Tags other than EOH and EOR need a length. One without it holds -1 and fails here,
        // before the cast could turn that into a huge size.
        if (length < 0 || at + (size_t)length > text.size()) {
            *error = "the data of <" + name + "> runs past the end";
            return false;
        }
        current[name] = text.substr(at, (size_t)length);
        // Stepping over the data by its length keeps a "<" inside it from being read as a tag:
        // after <NAME:3>A<B the search goes on behind the B.
        at += (size_t)length;
    }
    if (!current.empty()) {
        *error = "a record without <EOR>";
        return false;
    }
    return true;
}

CabrilloLog ReadCabrillo(const std::string& text, int exchangeFields) {
    CabrilloLog log;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // One line without its CR clears crlf for the whole log. The CR is removed before the byte
        // check below, which would count it as a control character.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        else log.crlf = false;
        for (unsigned char c : line)
            if (c < 32 || c > 126) log.ascii = false;
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string tag = line.substr(0, colon), value = line.substr(colon + 1);
        if (!value.empty() && value[0] == ' ') value.erase(0, 1);
        // Tested before the tag is stored, so an opening line finds both containers empty. A
        // second START-OF-LOG finds the first one's entry and sets started back to false.
        if (tag == "START-OF-LOG") log.started = value == "3.0" && log.tags.empty() && log.qsos.empty();
        if (tag == "END-OF-LOG") log.ended = true;
        if (tag != "QSO") {
            log.tags[tag] = value;
            continue;
        }
        std::istringstream words(value);
        CabrilloQso q;
        words >> q.freq >> q.mode >> q.date >> q.time >> q.sentCall;
        std::string w;
        // The count is tested before a word is read, or the loop would swallow the received call.
        // With exchangeFields 1, "1001 QQ2A 2005" gives sent 1001, call QQ2A and received 2005.
        for (int i = 0; i < exchangeFields && words >> w; i++) q.sent.push_back(w);
        words >> q.rcvdCall;
        for (int i = 0; i < exchangeFields && words >> w; i++) q.rcvd.push_back(w);
        log.qsos.push_back(q);
    }
    return log;
}

std::string CabrilloDateOf(const char* logDate) {
    static const char months[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
    const char* found = strstr(months, std::string(logDate, 3).c_str());
    // "DEC" stands at offset 33, and 33 / 3 + 1 gives 12. A month not found becomes 00.
    int month = found ? (int)(found - months) / 3 + 1 : 0;
    char out[16];
    snprintf(out, sizeof out, "%.4s-%02d-%.2s", logDate + 7, month, logDate + 4);
    return out;
}

std::string SummaryFinalScore(const std::string& summary) {
    size_t at = summary.find("FINAL SCORE:");
    if (at == std::string::npos) return "";
    size_t equals = summary.find('=', at), end = summary.find('\n', at);
    // An "=" beyond the line end belongs to a later line. On a last line without a newline, end is
    // npos, the largest value, so the "=" is still accepted.
    if (equals == std::string::npos || equals > end) return "";
    unsigned long long score = 0;
    if (sscanf(summary.c_str() + equals + 1, "%llu", &score) != 1) return "";
    return std::to_string(score);
}

std::string JoinedLines(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& l : lines) out += l + "\r\n";
    return out;
}
