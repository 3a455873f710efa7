// keylog's start-up order and its main loop: one pass per QSO entry.
#include "keylog/core/program.h"

#include <stdio.h>
#include <string.h>

#include "console/console.h"
#include "keylog/core/clock.h"
#include "keylog/core/entry.h"
#include "keylog/core/logging.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/radio.h"
#include "keylog/core/state.h"
#include "keylog/core/worked.h"
#include "keylog/keyer/keyer.h"
#include "keylog/store/lists.h"
#include "keylog/store/station.h"
#include "platform/screen.h"

/* ---------------------------------------------------------------- start-up */

// Everything before the first entry: banner, lists, set-up screens, date, operating screen.
static void StartUp() {
    BuildKeyTable();
    ShowBanner();
    CheckMemory();
    ScreenWriteText("Reading \"Stations list\"...");
    LoadTexts();
    LoadPoints();
    LoadStations();
    ScreenClear();
    StationSetup();
    ReadDate();
    DrawOperatingScreen();
    if (Station.modeCode != 1) {
        Keyer.soundOn = false;
        Keyer.dravStyle = false;
    }
    if (!Station.isOperating) EditDate();
    memset(Rate.counters, 0, sizeof Rate.counters);
    StartRadio();
}

/* --------------------------------------------------------------- one pass */

// Prepares the entry for the request the last pass left.
static void PrepareEntry() {
    Entry.dupe = false;
    Loop.sendCount = 0;
    if (Loop.request == RequestLog) {
        StepSentNumber(+1);
        ShowLastQsos();
    }
    if (Loop.request == RequestDiscard || Loop.request == RequestLog) {
        OpenWindow(58, Entry.helpShown ? 19 : 2, 80, 20, 1, 7);
        Entry.call[0] = 0;
        Entry.rcvd[0] = 0;
        Entry.active = FieldCall;
        Entry.cursor = 1;
        if (!Station.isOperating) Texts.minuteText[0] = 0;
        OpenWindow(40, 21, Entry.newTourShown ? 45 : 55, 21, 7, 1);
        OpenWindow(21, 21, 33, 21, 7, 1);
    }
    ShowScoreTable();
    CheckDupe();
}

// One pass of the main loop: prepare, read keys until a request, then log when asked.
void MainLoopStep() {
    PrepareEntry();
    bool ended = Loop.request == RequestDiscard || Loop.request == RequestLog;
    Loop.request = RequestNone;
    if (!Station.isOperating && ended) EditTime();
    if (Loop.request != RequestNone) return;
    while (Loop.request == RequestNone) DispatchKey();
    if (Loop.request != RequestLog) return;
    snprintf(Station.lastCall, sizeof Station.lastCall, "%s", Entry.call);
    snprintf(Station.lastSent, sizeof Station.lastSent, "%s", Texts.sentText);
    PadText(Station.lastSent, 5, Texts.sentText);
    LogQso();
    if (Entry.newTourShown) {
        OpenWindow(46, 21, 55, 21, 7, 1);
        Entry.newTourShown = false;
    }
}

// Runs keylog: the start-up, then passes until a way out ends the program.
int KeylogMain() {
    StartUp();
    for (;;) MainLoopStep();
}
