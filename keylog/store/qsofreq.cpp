// QSO frequencies in the side file: a QSO is known by its date, mode, band, time and sent exchange,
// the fields the log editor leaves alone when a call or a received exchange is corrected. A QSO whose
// band, time or sent number is edited loses its frequency: the exports then take the band edge.
#include "keylog/store/qsofreq.h"

#include <stdio.h>
#include <string.h>

#include "console/freqfile.h"
#include "keylog/core/state.h"
#include "keylog/core/tables.h"

// Names the side file of the log in use.
static void UseSideFile() {
    char name[32];
    snprintf(name, sizeof name, "%s.frq", Tour.baseName);
    FreqFileUse(name);
}

// The key of a QSO: its date text, mode, band, time and sent exchange.
static void KeyOfFields(const char* date, int modeCode, const char* band, const char* time, const char* sent,
                        char key[FreqKeyCapacity + 1]) {
    const char* parts[] = {date, ModeText[modeCode >= 1 && modeCode <= 4 ? modeCode : 1], band, time, sent};
    FreqKeyJoin(parts, 5, key);
}

// The key of a LogEntry: date (1-6), band (10-12), time (14-18) and sent exchange (33-37), with its mode.
static void QsoKey(const char* entry, int modeCode, char key[FreqKeyCapacity + 1]) {
    char padded[56], date[7], band[4], time[6], sent[6];
    snprintf(padded, sizeof padded, "%-46.46s", entry);
    snprintf(date, sizeof date, "%.6s", padded);
    snprintf(band, sizeof band, "%.3s", padded + 9);
    snprintf(time, sizeof time, "%.5s", padded + 13);
    snprintf(sent, sizeof sent, "%.5s", padded + 32);
    KeyOfFields(date, modeCode, band, time, sent, key);
}

// The frequency of a QSO by its fields.
uint64_t QsoFrequencyOf(const char* dateText, int modeCode, int band, const char* timeText, const char* sentText) {
    char key[FreqKeyCapacity + 1], date[7];
    snprintf(date, sizeof date, "%.6s", dateText);
    KeyOfFields(date, modeCode, BandText[band >= 1 && band <= BandCount ? band : 1], timeText, sentText, key);
    UseSideFile();
    return FreqFileLookup(key);
}

// The frequency of QSO i, 0 when none.
uint64_t QsoFrequencyHz(int i) {
    if (i < 1 || i > QsoTable.count || !QsoTable.entries[i]) return 0;
    char key[FreqKeyCapacity + 1];
    QsoKey(QsoTable.entries[i]->text, QsoTable.entries[i]->mode, key);
    UseSideFile();
    return FreqFileLookup(key);
}

// Appends the QSO's frequency to the side file.
bool KeepQsoFrequency(const char* entry, int modeCode, uint64_t hz) {
    char key[FreqKeyCapacity + 1];
    QsoKey(entry, modeCode, key);
    UseSideFile();
    return FreqFileAppend(key, hz);
}
