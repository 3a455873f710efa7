// QSO frequencies in the side file: a QSO is known by its date, mode, band, time and sent number, the
// fields the log editor leaves alone when a call or a received exchange is corrected. A QSO whose
// mode, band, time or sent number is edited loses its frequency: the exports then take the band edge.
#include "qralog/files/qsofreq.h"

#include <stdio.h>
#include <string.h>

#include "console/freqfile.h"
#include "qralog/core/files.h"
#include "qralog/core/state.h"

namespace qra {

// Names the side file of the log in use.
static void UseSideFile() {
    char name[32];
    snprintf(name, sizeof name, "%s.frq", QraStation.baseName);
    FreqFileUse(name);
}

// The key of a QraLogEntry: date (1-6), mode (7-8), band (10-12), time (14-18) and sent number (33-35).
static void QsoKey(const char* entry, char key[FreqKeyCapacity + 1]) {
    char padded[56], date[7], mode[3], band[4], time[6], sent[4];
    snprintf(padded, sizeof padded, "%-48.48s", entry);
    snprintf(date, sizeof date, "%.6s", padded);
    snprintf(mode, sizeof mode, "%.2s", padded + 6);
    snprintf(band, sizeof band, "%.3s", padded + 9);
    snprintf(time, sizeof time, "%.5s", padded + 13);
    snprintf(sent, sizeof sent, "%.3s", padded + 32);
    const char* parts[] = {date, mode, band, time, sent};
    FreqKeyJoin(parts, 5, key);
}

// The frequency of QSO i, 0 when none.
uint64_t QsoFrequencyHz(int i) {
    if (i < 1 || i > QraLogTable.count || !QraLogTable.entries[i]) return 0;
    return QsoFrequencyOfEntry(QraLogTable.entries[i]->text);
}

// The frequency of an entry's QSO, 0 when none.
uint64_t QsoFrequencyOfEntry(const char* entry) {
    char key[FreqKeyCapacity + 1];
    QsoKey(entry, key);
    UseSideFile();
    return FreqFileLookup(key);
}

// Appends the QSO's frequency to the side file.
bool KeepQsoFrequency(const char* entry, uint64_t hz) {
    char key[FreqKeyCapacity + 1];
    QsoKey(entry, key);
    UseSideFile();
    return FreqFileAppend(key, hz);
}

}  // namespace qra
