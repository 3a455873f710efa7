// ADIF 3.1.4: the header with the version, the program and the moment it was made, then one record a
// line. Values are printable ASCII (another byte from a hand-edited file is "?"), so a length in bytes
// is a length in characters and every record stays well formed.
#include "formats/adif.h"

#include <stdio.h>
#include <string.h>

enum { AdifLineMax = 512, AdifValueMax = 96 };

// A line being built of fields.
struct AdifLine {
    char text[AdifLineMax];
    int len;
};

// Appends "<NAME:n>value" (and a space before every field but the first); an empty value is left out.
static void AdifField(AdifLine* l, const char* name, const char* value) {
    char ascii[AdifValueMax + 1];
    ExportAsciiText(value, ascii, AdifValueMax);
    if (!ascii[0] || l->len >= AdifLineMax - 1) return;
    l->len += snprintf(l->text + l->len, (size_t)(AdifLineMax - l->len), "%s<%s:%d>%s", l->len ? " " : "", name,
                       (int)strlen(ascii), ascii);
}

// Appends a number field; a negative number (none) is left out.
static void AdifNumber(AdifLine* l, const char* name, long long value) {
    if (value < 0) return;
    char text[24];
    snprintf(text, sizeof text, "%lld", value);
    AdifField(l, name, text);
}

// An exchange as the Cabrillo line carries it: the report and the exchange with a space between.
static void AdifExchange(const char* report, const char* exchange, char* out, int cap) {
    snprintf(out, (size_t)cap, "%s%s%s", report, report[0] && exchange[0] ? " " : "", exchange);
}

// The frequency in MHz with at least three decimals ("3.500", "3.512345").
static void AdifMegahertz(uint64_t hz, char* out, int cap) {
    int len = snprintf(out, (size_t)cap, "%llu.%06llu", (unsigned long long)(hz / 1000000u),
                       (unsigned long long)(hz % 1000000u));
    while (len > 0 && out[len - 1] == '0' && out[len - 4] != '.') out[--len] = 0;
}

// The record of one QSO.
static void AdifRecord(const ExportLog& log, const char* contestId, const ExportQso& q, AdifLine* l) {
    char text[AdifValueMax];
    l->len = 0;
    l->text[0] = 0;
    AdifField(l, "CALL", q.call);
    snprintf(text, sizeof text, "%04d%02d%02d", q.year, q.month, q.day);
    AdifField(l, "QSO_DATE", text);
    snprintf(text, sizeof text, "%02d%02d", q.hour, q.minute);
    AdifField(l, "TIME_ON", text);
    AdifField(l, "BAND", ExportBandMetres(q.bandKhz));
    uint64_t hz = ExportKnownFrequencyHz(q);
    if (hz) {  // FREQ is the QSO's own frequency: without one the record has none
        AdifMegahertz(hz, text, sizeof text);
        AdifField(l, "FREQ", text);
    }
    AdifField(l, "MODE", q.mode == ExportCw ? "CW" : "SSB");
    AdifField(l, "RST_SENT", q.sentReport);
    AdifField(l, "RST_RCVD", q.rcvdReport);
    AdifField(l, "STATION_CALLSIGN", log.ownCall);
    AdifExchange(q.sentReport, q.sentExchange, text, sizeof text);
    AdifField(l, "STX_STRING", text);
    AdifNumber(l, "STX", q.sentSerial);
    AdifExchange(q.rcvdReport, q.rcvdExchange, text, sizeof text);
    AdifField(l, "SRX_STRING", text);
    AdifNumber(l, "SRX", q.rcvdSerial);
    AdifField(l, "CONTEST_ID", contestId);
    if (l->len < AdifLineMax - 7) l->len += snprintf(l->text + l->len, (size_t)(AdifLineMax - l->len), " <EOR>");
}

// Writes the header and one record a line.
void AdifWrite(const ExportLog& log, ExportLineSink sink, void* to) {
    AdifLine l;
    char contestId[AdifValueMax + 1], text[AdifValueMax + 32];
    snprintf(text, sizeof text, "%s %s: the %s log in ADIF", log.program, log.version, log.ownCall);
    ExportAsciiText(text, l.text, AdifValueMax);
    sink(to, l.text);
    sink(to, "<ADIF_VER:5>3.1.4");
    l.len = 0;
    AdifField(&l, "PROGRAMID", log.program);
    sink(to, l.text);
    l.len = 0;
    AdifField(&l, "PROGRAMVERSION", log.version);
    sink(to, l.text);
    const ExportStamp& c = log.created;
    snprintf(text, sizeof text, "%04d%02d%02d %02d%02d%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
    l.len = 0;
    AdifField(&l, "CREATED_TIMESTAMP", text);
    sink(to, l.text);
    sink(to, "<EOH>");
    ExportContestId(log.contest, contestId, AdifValueMax);
    for (int i = 0; i < log.count; i++) {
        AdifRecord(log, contestId, log.qsos[i], &l);
        sink(to, l.text);
    }
}
