// Cabrillo.hdr: the header lines an operator adds to every Cabrillo log, checked against the tags and
// the CATEGORY-* values of Cabrillo 3.0.
#include "formats/cabrillo_header.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

const char CabrilloHeaderName[] = "Cabrillo.hdr";

/* ------------------------------------------------------------ the tags */

// The values Cabrillo 3.0 allows for a CATEGORY-* tag, separated by spaces; nullptr for a free text.
struct CabrilloTagRule {
    const char* tag;
    const char* values;
    bool repeats;  // the tag may stand on several lines (an address, a soapbox)
};

// The tags a header file may give, with the values each allows.
static const CabrilloTagRule CabrilloTagRules[] = {
    {"CATEGORY-ASSISTED", "ASSISTED NON-ASSISTED", false},
    {"CATEGORY-BAND",
     "ALL 160M 80M 40M 20M 15M 10M 6M 4M 2M 222 432 902 1.2G 2.3G 3.4G 5.7G 10G 24G 47G 75G 122G 134G 241G "
     "LIGHT VHF-3-BAND VHF-FM-ONLY",
     false},
    {"CATEGORY-MODE", "CW DIGI FM RTTY SSB MIXED", false},
    {"CATEGORY-OPERATOR", "SINGLE-OP MULTI-OP CHECKLOG", false},
    {"CATEGORY-POWER", "HIGH LOW QRP", false},
    {"CATEGORY-STATION",
     "DISTRIBUTED FIXED MOBILE PORTABLE ROVER ROVER-LIMITED ROVER-UNLIMITED EXPEDITION HQ SCHOOL EXPLORER", false},
    {"CATEGORY-TIME", "6-HOURS 8-HOURS 12-HOURS 24-HOURS", false},
    {"CATEGORY-TRANSMITTER", "ONE TWO LIMITED UNLIMITED SWL", false},
    {"CATEGORY-OVERLAY", "CLASSIC ROOKIE TB-WIRED NOVICE-TECH OVER-50", false},
    {"CONTEST", nullptr, false},
    {"NAME", nullptr, false},
    {"ADDRESS", nullptr, true},
    {"ADDRESS-CITY", nullptr, false},
    {"ADDRESS-STATE-PROVINCE", nullptr, false},
    {"ADDRESS-POSTALCODE", nullptr, false},
    {"ADDRESS-COUNTRY", nullptr, false},
    {"EMAIL", nullptr, false},
    {"GRID-LOCATOR", nullptr, false},
    {"OPERATORS", nullptr, true},
    {"CLUB", nullptr, false},
    {"LOCATION", nullptr, false},
    {"SOAPBOX", nullptr, true},
};

// The tags only the program writes: they come from the log itself.
static const char* const CabrilloOwnTags[] = {"START-OF-LOG", "END-OF-LOG", "CALLSIGN", "CLAIMED-SCORE",
                                              "CREATED-BY", "QSO", "X-QSO"};

// The rule of a tag, or nullptr.
static const CabrilloTagRule* CabrilloRuleOf(const char* tag) {
    for (const auto& r : CabrilloTagRules)
        if (strcmp(r.tag, tag) == 0) return &r;
    return nullptr;
}

// True when value is one of the space-separated words of values (case does not matter).
static bool CabrilloValueAllowed(const char* values, const char* value) {
    size_t n = strlen(value);
    for (const char* p = values; *p;) {
        size_t len = strcspn(p, " ");
        if (len == n && strncasecmp(p, value, n) == 0) return true;
        p += len;
        p += strspn(p, " ");
    }
    return false;
}

/* ------------------------------------------------------------ the report */

// Empties a header.
void CabrilloHeaderClear(CabrilloHeader* h) {
    h->count = 0;
    h->leftOut = 0;
    h->report[0] = 0;
}

// Adds "line N TEXT (why)" to the report, which stops growing with "..." when it is full.
static void CabrilloLeaveOut(CabrilloHeader* h, int lineNumber, const char* what, const char* why) {
    size_t len = strlen(h->report);
    if (h->leftOut++ == 0) len = (size_t)snprintf(h->report, sizeof h->report, "%s: left out", CabrilloHeaderName);
    char item[CabrilloHeaderReportMax + 1];
    snprintf(item, sizeof item, "%s line %d %.40s (%s)", h->leftOut == 1 ? "" : ";", lineNumber, what, why);
    if (len + strlen(item) + 4 < sizeof h->report) {
        snprintf(h->report + len, sizeof h->report - len, "%s", item);
    } else if (!strstr(h->report, " ...")) {
        snprintf(h->report + len, sizeof h->report - len, " ...");
    }
}

// Notes that the file could not be read.
void CabrilloHeaderUnreadable(CabrilloHeader* h, const char* reason) {
    snprintf(h->report, sizeof h->report, "%s: cannot be read (%s), left out", CabrilloHeaderName, reason);
}

/* -------------------------------------------------------------- a line */

// Copies text without the spaces around it, at most cap bytes.
static void CabrilloTrimmed(const char* text, size_t len, char* out, size_t cap) {
    while (len > 0 && (*text == ' ' || *text == '\t')) {
        text++;
        len--;
    }
    while (len > 0 && (text[len - 1] == ' ' || text[len - 1] == '\t')) len--;
    if (len >= cap) len = cap - 1;
    memcpy(out, text, len);
    out[len] = 0;
}

// Takes one line of the file.
void CabrilloHeaderTake(CabrilloHeader* h, const char* line, int lineNumber, bool tooLong) {
    if (line[strspn(line, " \t")] == 0 && !tooLong) return;  // a blank line
    const char* colon = strchr(line, ':');
    char tag[64], value[CabrilloHeaderLineMax + 1], shown[48];
    CabrilloTrimmed(line, colon ? (size_t)(colon - line) : strlen(line), tag, sizeof tag);
    for (char* p = tag; *p; p++)
        if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 'a' + 'A');
    CabrilloTrimmed(colon ? colon + 1 : "", colon ? strlen(colon + 1) : 0, value, sizeof value);
    snprintf(shown, sizeof shown, "%s", tag[0] ? tag : "(no tag)");
    for (char* p = shown; *p; p++)
        if ((unsigned char)*p < ' ' || (unsigned char)*p > '~') *p = '?';
    const CabrilloTagRule* rule = CabrilloRuleOf(tag);
    bool own = false;
    for (const char* t : CabrilloOwnTags) own = own || strcmp(t, tag) == 0;
    const char* why = nullptr;
    if (tooLong) why = "longer than 200 characters";
    else if (!colon) why = "no \"TAG: value\" line";
    else if (own) why = "the program writes it";
    else if (!rule) why = "unknown tag";
    else if (!value[0]) why = "no value";
    else if (rule->values && !CabrilloValueAllowed(rule->values, value)) why = "not a Cabrillo 3.0 value";
    else if (!rule->repeats && CabrilloHeaderFind(h, tag) >= 0) why = "given twice";
    else if (h->count >= CabrilloHeaderLines) why = "more than 40 lines";
    if (why) {
        char what[CabrilloHeaderLineMax + 48];
        if (rule && rule->values && value[0]) snprintf(what, sizeof what, "%s: %.24s", shown, value);
        else snprintf(what, sizeof what, "%s", shown);
        for (char* p = what; *p; p++)
            if ((unsigned char)*p < ' ' || (unsigned char)*p > '~') *p = '?';
        CabrilloLeaveOut(h, lineNumber, what, why);
        return;
    }
    snprintf(h->lines[h->count], sizeof h->lines[0], "%s", line);
    snprintf(h->tags[h->count], sizeof h->tags[0], "%s", tag);
    h->count++;
}

// The first line of a tag.
int CabrilloHeaderFind(const CabrilloHeader* h, const char* tag) {
    for (int i = 0; i < h->count; i++)
        if (strcmp(h->tags[i], tag) == 0) return i;
    return -1;
}
