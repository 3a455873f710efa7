// Shared set-up for keylog tests.
#include "tests/keylog/support.h"

#include <stdio.h>
#include <string.h>

#include "keylog/core/clock.h"
#include "keylog/core/entry.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/program.h"
#include "keylog/core/state.h"
#include "keylog/keyer/keyer.h"
#include "keylog/store/logfile.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/screen.h"

// Puts keylog on its operating screen as station QQ1ABC.
void KeylogOperatingScreen(int modeCode, int firstNumber) {
    ScreenInit();
    BuildKeyTable();
    snprintf(Station.ownCall, sizeof Station.ownCall, "QQ1ABC");
    snprintf(Tour.baseName, sizeof Tour.baseName, "QQ1ABC");
    // The start-up always leaves a log file (a header at least); QSOs are appended to it.
    if (!FileExists(LogFileName())) {
        TextFile log;
        if (FileCreate(&log, LogFileName())) FileClose(&log);
    }
    Station.modeCode = modeCode;
    Station.isOperating = modeCode <= 2;
    Station.band = 1;
    Station.sentSerial = firstNumber - 1;
    MakeSentText(Station.category, Station.sentSerial, Texts.sentText);
    ResetCounters();
    BandChange = {-1, 1};
    // The tour clock stands at the time of start, as after a restart within the hour of the last QSO.
    WallTime now;
    ClockNow(&now);
    Tour.lastHour = now.hour;
    Tour.lastMinute = now.minute;
    snprintf(Tour.hourText, sizeof Tour.hourText, "%02d", now.hour);
    ReadDate();
    DrawOperatingScreen();
    if (modeCode != 1) {
        Keyer.soundOn = false;
        Keyer.dravStyle = false;
    }
}

// Reads the log back as a start of QQ1ABC does.
void KeylogReadBackLog(int modeCode, int limit) {
    ScreenInit();
    BuildKeyTable();
    snprintf(Station.ownCall, sizeof Station.ownCall, "QQ1ABC");
    Station.modeCode = modeCode;
    Station.isOperating = true;
    QsoTable.limit = limit;
    ReadDate();
    RecoverLog();
}

// Runs main-loop passes for ever.
void KeylogRunPasses() {
    for (;;) MainLoopStep();
}

// The entry line's state as one text.
std::string KeylogEntrySummary() {
    char buf[80];
    snprintf(buf, sizeof buf, "%s|%s|%d|%d|%d|%d|%s", Entry.call, Entry.rcvd, Entry.active, Entry.cursor,
             Loop.request, Station.band, Texts.sentText);
    return buf;
}
