// The station set-up: the settings file "Vel_Brod.ini" and the order of the start-up screens.
#include "keylog/store/station.h"

#include <stdio.h>
#include <string.h>

#include "console/console.h"
#include "console/startfile.h"
#include "keylog/core/state.h"
#include "keylog/core/tables.h"
#include "keylog/keyer/engine.h"
#include "keylog/store/lists.h"
#include "keylog/store/logfile.h"
#include "keylog/voice/voice.h"
#include "platform/files.h"

enum { SettingsLineMax = 12, SpeedMax = 22, PortChoiceMax = 7 };

/* --------------------------------------------------------- settings file */

// The digits of line, in order, at most max of them.
static void DigitsOf(const char* line, int max, char* out) {
    int n = 0;
    for (const char* p = line; *p && n < max; p++)
        if (*p >= '0' && *p <= '9') out[n++] = *p;
    out[n] = 0;
}

// The value of a line that is a plain number of at most maxDigits digits; -1 otherwise.
static int PlainNumber(const char* line, int maxDigits) {
    int n = (int)strlen(line), value = 0;
    if (n == 0 || n > maxDigits) return -1;
    for (int i = 0; i < n; i++) {
        if (line[i] < '0' || line[i] > '9') return -1;
        value = value * 10 + (line[i] - '0');
    }
    return value;
}

// Applies line number 1-5 of the settings file to the station state.
void ApplySettingsLine(int number, const char* line) {
    char digits[6];
    switch (number) {
        case 1: OwnCallOfSettings(line, Station.ownCall); break;
        case 2:
            if (strlen(line) < 3) break;
            if (line[0] >= '1' && line[0] <= '6') Station.band = line[0] - '0';
            if (line[1] >= '1' && line[1] <= '4') Station.modeCode = line[1] - '0';
            if (line[2] >= '1' && line[2] <= '9') Station.category = line[2];
            break;
        case 3: DigitsOf(line, 5, Texts.sentText); break;
        case 4: {
            DigitsOf(line, 2, digits);
            int speed = digits[0] ? PlainNumber(digits, 2) : -1;
            if (speed >= 1 && speed <= SpeedMax) Station.speedIndex = speed;
            break;
        }
        case 5:
            // A line that begins with 1-7 but is no plain number gives 0, which is shown and used as " NONE".
            if (line[0] >= '1' && line[0] <= '0' + PortChoiceMax) {
                int port = PlainNumber(line, 9);  // any number an int holds is kept as read
                Station.portChoice = port < 0 ? 0 : port;
            }
            break;
        default: break;
    }
}

// Completes the sent text to four characters: "" 1001, c c001, cd c00d, cde c0de.
void CompleteSentText(char sent[6]) {
    char out[6];
    switch (strlen(sent)) {
        case 0: snprintf(out, sizeof out, "1001"); break;
        case 1: snprintf(out, sizeof out, "%c001", sent[0]); break;
        case 2: snprintf(out, sizeof out, "%c00%c", sent[0], sent[1]); break;
        case 3: snprintf(out, sizeof out, "%c0%c%c", sent[0], sent[1], sent[2]); break;
        default: snprintf(out, sizeof out, "%.5s", sent); break;
    }
    memcpy(sent, out, sizeof out);
}

// Reads "Vel_Brod.ini" into the station state; a missing file keeps every initial value.
void LoadSettings() {
    TextFile f;
    if (!StartFileOpenRead(&f, "Vel_Brod.ini")) return;
    Texts.sentText[0] = 0;
    char line[SettingsLineMax + 1];
    for (int number = 1; number <= 5 && StoreReadLine(&f, line, SettingsLineMax) >= 0; number++)
        ApplySettingsLine(number, line);
    StoreCloseRead(&f);
    CompleteSentText(Texts.sentText);
    snprintf(Station.lastSent, sizeof Station.lastSent, "%s", Texts.sentText);
}

/* -------------------------------------------------------------- the order */

// Settings, title screens, port, own call, the old log, category and sent number.
void StationSetup() {
    LoadSettings();
    EditContestName();
    ChooseOperation();
    ChooseMode();
    if (!Station.isOperating && Station.modeCode <= 2) Station.modeCode += 2;
    if (Station.modeCode == 1) StartKeyer(ChooseKeyingPortScreen());
    if (Station.modeCode == 2) StartVoiceKeyer(ChooseKeyingPortScreen());  // the voice keyer's PTT port
    OpenWindow(2, 5, 80, 25, 1, 1);
    ShowPrompt("OWN CALL:", 29, 6, 3, 1);
    EditOwnCall(3, 4, Station.ownCall);
    RecoverLog();
    ChooseCategory();
    AskSentNumber();
}
