// The settings file "ZOR.ini" (read at start, written at quit) and the station list "Stns.lst"
// whose keys the entry line expands into calls.
#include "qralog/files/settings.h"

#include <stdio.h>
#include <string.h>

#include "platform/files.h"
#include "qralog/core/state.h"
#include "qralog/files/input.h"
#include "console/report.h"
#include "console/startfile.h"
#include "console/text.h"

namespace qra {

enum { StationLineCut = 10, SettingsLineCut = 12 };

/* ---------------------------------------------------------- station list */

// True for the letters a key is made of.
static bool IsKeyLetter(char c) { return c >= 'A' && c <= 'Z'; }

// The key of a call: the letters after the last digit before the first space or "/".
void StationKeyOf(const char* call, char key[4]) {
    int from = -1;
    for (int i = 0; call[i] && call[i] != ' ' && call[i] != '/'; i++)
        if (call[i] >= '0' && call[i] <= '9') from = i + 1;
    int n = 0;
    if (from >= 0)
        while (n < 3 && IsKeyLetter(call[from + n])) {
            key[n] = call[from + n];
            n++;
        }
    key[n] = 0;
}

// Adds one station line: the call before the first space (a tab or another control byte counts as
// one) of its first 10 characters, and its key.
void AddStationLine(const char* line) {
    if (QraStationList.count >= StationListMax) return;
    char call[StationLineCut + 1];
    int n = 0;
    while (n < StationLineCut && (unsigned char)line[n] > ' ') {
        call[n] = line[n];
        n++;
    }
    call[n] = 0;
    int index = ++QraStationList.count;
    snprintf(QraStationList.call[index], sizeof QraStationList.call[index], "%s", call);
    StationKeyOf(call, QraStationList.key[index]);
}

// Exchanges stations a and b.
static void SwapStations(int a, int b) {
    char call[CallCapacity + 1], key[4];
    memcpy(call, QraStationList.call[a], sizeof call);
    memcpy(key, QraStationList.key[a], sizeof key);
    memcpy(QraStationList.call[a], QraStationList.call[b], sizeof call);
    memcpy(QraStationList.key[a], QraStationList.key[b], sizeof key);
    memcpy(QraStationList.call[b], call, sizeof call);
    memcpy(QraStationList.key[b], key, sizeof key);
}

// Sorts by key, bubbling the smaller keys up: equal keys never change places.
void SortStations() {
    int count = QraStationList.count;
    for (int i = 2; i <= count; i++)
        for (int d = count; d >= i; d--)
            if (strcmp(QraStationList.key[d - 1], QraStationList.key[d]) > 0) SwapStations(d - 1, d);
}

// Reads "Stns.lst" into the station list and sorts it.
void LoadStations() {
    QraStationList.count = 0;
    TextFile f;
    if (!StartFileOpenRead(&f, "Stns.lst")) return;
    char line[StationLineCut + 1];
    while (QraStationList.count < StationListMax && FilesReadLine(&f, line, StationLineCut) >= 0)
        AddStationLine(line);
    FilesCloseRead(&f);
    SortStations();
}

/* ------------------------------------------------------------- settings */

// The sent number text as it is kept: three digits, "00" or "0" in front of a shorter number, "001" for none.
static void CompleteSentText(char* text) {
    char digits[SentCapacity + 1];
    snprintf(digits, sizeof digits, "%s", text);
    size_t n = strlen(digits);
    snprintf(text, SentCapacity + 1, "%s%s", n == 0 ? "001" : n == 1 ? "00" : n == 2 ? "0" : "", digits);
}

// Takes one settings line: 1 the own call, 2 the band, 3 the digits of the sent number.
static void ApplySettingsLine(int number, const char* line) {
    if (number == 1) {
        OwnCallOfSettings(line, QraStation.ownCall);
    } else if (number == 2) {
        if (line[0] == '1' || line[0] == '2') QraStation.band = line[0] - '0';
    } else if (number == 3) {
        int n = 0;
        for (const char* p = line; *p && n < SentCapacity; p++)
            if (*p >= '0' && *p <= '9') QraStation.sentText[n++] = *p;
        QraStation.sentText[n] = 0;
    }
}

// Reads "ZOR.ini"; without it the sent number text is "001" and nothing else changes.
void ReadSettings() {
    TextFile f;
    if (!StartFileOpenRead(&f, QraSettingsName)) {
        snprintf(QraStation.sentText, sizeof QraStation.sentText, "001");
        return;
    }
    QraStation.sentText[0] = 0;
    char line[SettingsLineCut + 1];
    for (int number = 1; number <= 3 && FilesReadLine(&f, line, SettingsLineCut) >= 0; number++)
        ApplySettingsLine(number, line);
    FilesCloseRead(&f);
    CompleteSentText(QraStation.sentText);
}

// Writes the three settings lines through a temporary file; the new file is marked read-only.
// The new file is renamed over the old one, which a read-only mark does not prevent, so the old
// file keeps its mark when the new one cannot be written.
void WriteSettings() {
    ReportFile r;
    if (!ReportFileStart(&r, QraSettingsName)) return;
    char band[4];
    snprintf(band, sizeof band, "%d", QraStation.band == 2 ? 2 : 1);
    ReportFileLine(&r, QraStation.ownCall);
    ReportFileLine(&r, band);
    ReportFileLine(&r, QraStation.sentText);
    if (ReportFileFinish(&r)) FileSetReadOnly(QraSettingsName, true);
}

}  // namespace qra
