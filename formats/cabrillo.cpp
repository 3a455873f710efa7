// Cabrillo 3.0: the header tags, the QSO lines in the columns of the committees' templates
// (frequency in 5, calls in 13, each exchange field padded to the widest of the log), END-OF-LOG. The
// operator's own header lines (Cabrillo.hdr) join the program's tags, in place of those they name.
#include "formats/cabrillo.h"

#include "formats/cabrillo_header.h"

#include <stdio.h>
#include <string.h>

enum { CabrilloCallWidth = 13, CabrilloLineMax = 200 };

/* --------------------------------------------------------------- header */

// The category of the bands: the band when every QSO is on one, else ALL.
static void CabrilloBandCategory(const ExportLog& log, char* out, int cap) {
    int band = log.count > 0 ? log.qsos[0].bandKhz : 0;
    for (int i = 1; i < log.count; i++)
        if (log.qsos[i].bandKhz != band) band = 0;
    const char* metres = ExportBandMetres(band);
    if (!metres[0]) {
        snprintf(out, (size_t)cap, "ALL");
        return;
    }
    snprintf(out, (size_t)cap, "%.*sM", (int)strlen(metres) - 1, metres);  // "160m" -> "160M"
}

// The category of the modes: CW, SSB, or MIXED when both are in the log.
static const char* CabrilloModeCategory(const ExportLog& log) {
    bool cw = log.count == 0 && log.emptyMode == ExportCw, phone = log.count == 0 && !cw;
    for (int i = 0; i < log.count; i++) (log.qsos[i].mode == ExportCw ? cw : phone) = true;
    return cw && phone ? "MIXED" : cw ? "CW" : "SSB";
}

// Writes "TAG: value" with the value made ASCII.
static void CabrilloTag(ExportLineSink sink, void* to, const char* tag, const char* value) {
    char ascii[CabrilloLineMax], line[CabrilloLineMax + 32];
    ExportAsciiText(value, ascii, (int)sizeof ascii - 1);
    snprintf(line, sizeof line, "%s: %s", tag, ascii);
    sink(to, line);
}

// Writes a line of the operator's header as it stands, made ASCII.
static void CabrilloOperatorLine(ExportLineSink sink, void* to, const char* line) {
    char ascii[CabrilloHeaderLineMax + 1];
    ExportAsciiText(line, ascii, CabrilloHeaderLineMax);
    sink(to, ascii);
}

// Writes the tag: the operator's line of it when the header has one, else the program's value.
static void CabrilloOwnOrOperators(const ExportLog& log, ExportLineSink sink, void* to, const char* tag,
                                   const char* value) {
    int at = log.header ? CabrilloHeaderFind(log.header, tag) : -1;
    if (at >= 0) CabrilloOperatorLine(sink, to, log.header->lines[at]);
    else CabrilloTag(sink, to, tag, value);
}

// Writes the operator's lines of the tags the program has no value of, in the file's order.
static void CabrilloOperatorLines(const ExportLog& log, ExportLineSink sink, void* to) {
    static const char* const replaced[] = {"CONTEST", "CATEGORY-OPERATOR", "CATEGORY-BAND", "CATEGORY-MODE"};
    if (!log.header) return;
    for (int i = 0; i < log.header->count; i++) {
        bool written = false;
        for (const char* tag : replaced) written = written || strcmp(log.header->tags[i], tag) == 0;
        if (!written) CabrilloOperatorLine(sink, to, log.header->lines[i]);
    }
}

/* ------------------------------------------------------------ QSO lines */

// The widths of the exchange fields: each the widest of the log (a report column of 0 is left out).
struct CabrilloWidths {
    int call, sentReport, sentExchange, rcvdReport, rcvdExchange;
};

// The widest of each field over the log; calls never narrower than the templates' 13.
static CabrilloWidths CabrilloMeasure(const ExportLog& log) {
    CabrilloWidths w = {CabrilloCallWidth, 0, 0, 0, 0};
    auto widen = [](int* width, const char* text) {
        int n = (int)strlen(text);
        if (n > *width) *width = n;
    };
    widen(&w.call, log.ownCall);
    for (int i = 0; i < log.count; i++) {
        const ExportQso& q = log.qsos[i];
        widen(&w.call, q.call);
        widen(&w.sentReport, q.sentReport);
        widen(&w.sentExchange, q.sentExchange);
        widen(&w.rcvdReport, q.rcvdReport);
        widen(&w.rcvdExchange, q.rcvdExchange);
    }
    return w;
}

// Appends " " and a field made ASCII and padded to width; a width of 0 adds nothing.
static int CabrilloField(char* line, int at, const char* text, int width) {
    if (width == 0) return at;
    char ascii[ExportCallMax + ExportTextMax + 2];
    ExportAsciiText(text, ascii, (int)sizeof ascii - 1);
    return at + snprintf(line + at, (size_t)(CabrilloLineMax - at), " %-*s", width, ascii);
}

// The "QSO:" line of one QSO, without trailing spaces.
static void CabrilloQsoLine(const ExportLog& log, const ExportQso& q, const CabrilloWidths& w, char* line) {
    int at = snprintf(line, CabrilloLineMax, "QSO: %5llu %s %04d-%02d-%02d %02d%02d",
                      (unsigned long long)(ExportFrequencyHz(q) / 1000u), q.mode == ExportCw ? "CW" : "PH",
                      q.year, q.month, q.day, q.hour, q.minute);
    at = CabrilloField(line, at, log.ownCall, w.call);
    at = CabrilloField(line, at, q.sentReport, w.sentReport);
    at = CabrilloField(line, at, q.sentExchange, w.sentExchange);
    at = CabrilloField(line, at, q.call, w.call);
    at = CabrilloField(line, at, q.rcvdReport, w.rcvdReport);
    at = CabrilloField(line, at, q.rcvdExchange, w.rcvdExchange);
    while (at > 0 && line[at - 1] == ' ') line[--at] = 0;
}

/* ------------------------------------------------------------- the log */

// Writes the header, the QSO lines and the end.
void CabrilloWrite(const ExportLog& log, ExportLineSink sink, void* to) {
    char text[CabrilloLineMax];
    sink(to, "START-OF-LOG: 3.0");
    ExportContestId(log.contest, text, (int)sizeof text - 1);
    CabrilloOwnOrOperators(log, sink, to, "CONTEST", text);
    CabrilloTag(sink, to, "CALLSIGN", log.ownCall);
    CabrilloOwnOrOperators(log, sink, to, "CATEGORY-OPERATOR", "SINGLE-OP");
    CabrilloBandCategory(log, text, (int)sizeof text);
    CabrilloOwnOrOperators(log, sink, to, "CATEGORY-BAND", text);
    CabrilloOwnOrOperators(log, sink, to, "CATEGORY-MODE", CabrilloModeCategory(log));
    CabrilloOperatorLines(log, sink, to);
    snprintf(text, sizeof text, "%llu", (unsigned long long)log.claimedScore);
    CabrilloTag(sink, to, "CLAIMED-SCORE", text);
    snprintf(text, sizeof text, "%s %s", log.program, log.version);
    CabrilloTag(sink, to, "CREATED-BY", text);
    CabrilloWidths w = CabrilloMeasure(log);
    char line[CabrilloLineMax];
    for (int i = 0; i < log.count; i++) {
        CabrilloQsoLine(log, log.qsos[i], w, line);
        sink(to, line);
    }
    sink(to, "END-OF-LOG:");
}
