// keylog's start-up order and its main loop: one pass per QSO entry.
#include "keylog/core/program.h"

#include <stdio.h>
#include <string.h>

#include "console/cmdline.h"
#include "console/console.h"
#include "keylog/core/clock.h"
#include "keylog/core/entry.h"
#include "keylog/core/logging.h"
#include "keylog/core/opscreen.h"
#include "keylog/core/radio.h"
#include "keylog/reports/quit.h"
#include "keylog/core/state.h"
#include "keylog/core/worked.h"
#include "keylog/keyer/keyer.h"
#include "keylog/store/lists.h"
#include "keylog/store/station.h"
#include "platform/screen.h"

/* ------------------------------------------------------------ command line */

// The folder keylog works in and its files, as the usage tells them.
static const char* const KeylogFiles[] = {
    "keylog works in the current folder (the contest folder):",
    "  Vel_Brod.ini                settings, written when the set-up ends and at every quit",
    "  Points.lst Stns.lst         points by received category; known calls and their short codes",
    "  Texts.lst                   the CW messages",
    "  F1.wav ... F10.wav          the voice messages of SB operation",
    "  <call>.all <call>.bak       the log; the previous run's copy",
    "  <call>.sum <call>.rus       the summaries, written at every quit",
    "  <call>.1_8 ... <call>.28    the band files, written at a quit when asked for",
    "  <call>.cbr <call>.adi       the log in Cabrillo and ADIF, written at every quit and by --export",
    "  <call>.frq                  the frequency of each QSO logged with a radio",
    "  Cabrillo.hdr                the operator's header lines for every .cbr (optional)",
    nullptr,
};

// The environment settings keylog reads, one row each.
static const CommandEnvSetting KeylogEnvironment[] = {
    {"KEYLOG_COM1..KEYLOG_COM4", "the device of a COM keying port (/dev/ttyS0 ../dev/ttyS3)"},
    {"KEYLOG_LPT1..KEYLOG_LPT2", "the device of an LPT keying port (/dev/parport0, /dev/parport1)"},
    {"KEYLOG_SOUND", "the ALSA device of the sidetone (default)"},
    {"KEYLOG_REALTIME", "0 keeps the keyer at its normal priority"},
    {"KEYLOG_VOICE", "the ALSA device of the voice messages (KEYLOG_SOUND, else default)"},
    {"KEYLOG_MIC", "the ALSA device the voice keyer records from (default)"},
    {"KEYLOG_PTT", "the voice keyer's PTT: port (the PTT PORT, default), cat (the radio's CAT), vox (none)"},
    {"KEYLOG_PTT_LEAD", "ms from PTT to a voice message's first sound (25)"},
    {"KEYLOG_RIG_MODEL", "the radio's Hamlib model number (rigctl -l; 2 a rigctld); no radio when unset"},
    {"KEYLOG_RIG_PORT", "the radio's serial device, or host:port of the rigctld for model 2"},
    {"KEYLOG_RIG_SPEED", "the radio's serial speed in baud (the model's default when unset)"},
    {"TZ", "not read: the log and the screen keep UTC whatever the zone"},
    {nullptr, nullptr},
};

// Reads the command line against keylog's usage.
int KeylogCommandLine(int argc, char** argv, int* exitCode) {
    static const SampleFile* const samples[] = {&SamplePoints, &SampleStations, &SampleTexts, nullptr};
    static const CommandHelp help = {"keylog", KeylogFiles, KeylogEnvironment, samples};
    return CommandLineRead(argc, argv, help, exitCode);
}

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
    SaveSettings();  // at once: a restart after a crash proposes this station, and --export finds its log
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
