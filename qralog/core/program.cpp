// qralog's start-up order and its main loop: one pass per QSO entry.
#include "qralog/core/program.h"

#include <string.h>

#include "console/cmdline.h"
#include "console/console.h"
#include "platform/screen.h"
#include "qralog/core/clock.h"
#include "qralog/core/entry.h"
#include "qralog/core/files.h"
#include "qralog/core/logging.h"
#include "qralog/core/opscreen.h"
#include "qralog/core/partial.h"
#include "qralog/core/radio.h"
#include "qralog/core/state.h"

namespace qra {

enum { EntryRow = 21 };

/* --------------------------------------------------------------- one pass */

// Readies the entry line for the request the last pass left.
void PrepareEntry() {
    QraEntry.dupe = false;
    QraEntry.partialBand = QraStation.band == 1 ? 1 : 2;
    int request = QraLoop.request;
    if (request == RequestLog) {
        ShowLastQsos();
        ShowScores();
        ShowSentNumber(+1);
    }
    if (request == RequestDrop || request == RequestLog) {
        if (!QraEntry.helpShown) ClearPartialArea();
        QraEntry.call[0] = 0;
        QraEntry.rcvd[0] = 0;
        QraEntry.active = FieldCall;
        QraEntry.cursor = 1;
        OpenWindow(39, EntryRow, QraTour.markerShown ? 46 : 55, EntryRow, 7, 1);
        OpenWindow(21, EntryRow, 33, EntryRow, 7, 1);
        RestoreCursor();
    } else if (strlen(QraEntry.call) > 1) {
        PartialCheck();
        RestoreCursor();
    }
    QraLoop.request = RequestNone;
}

// One pass of the main loop: prepare, read keys until a request, log when asked.
void MainLoopStep() {
    PrepareEntry();
    while (QraLoop.request == RequestNone) DispatchKey();
    if (QraLoop.request != RequestLog) return;
    LogQso();
    if (QraTour.markerShown) {
        QraTour.markerShown = false;
        OpenWindow(49, EntryRow, 55, EntryRow, 7, 1);
        RestoreCursor();
    }
}

/* ------------------------------------------------------------- the program */

// The operating screen and the state of the first pass.
void BeginOperating() {
    DrawOperatingScreen();
    for (auto& c : QraRate.counters) c = 0;
    QraRate.slot = 0;
    ShowSentNumber(-1);
    StartRadio();
}

// Program entry: key table, start-up screens, operating screen, then passes for ever.
void RunQraLog() {
    ScreenInit();
    BuildKeyTable();
    StartUp();
    BeginOperating();
    for (;;) MainLoopStep();
}

}  // namespace qra

/* ------------------------------------------------------------ command line */

// The folder qralog works in and its files, as the usage tells them.
static const char* const QralogFiles[] = {
    "qralog works in the current folder (the contest folder):",
    "  ZOR.ini                     settings, written when the set-up ends and at every quit",
    "  Stns.lst                    known calls and their short codes",
    "  <call>.all <call>.bak       the log; the previous run's copy",
    "  <call>.sum <call>.rus       the summaries, written at every quit",
    "  <call>.cbr <call>.adi       the log in Cabrillo and ADIF, written at every quit and by --export",
    "  <call>.frq                  the frequency of each QSO logged with a radio",
    "  Cabrillo.hdr                the operator's header lines for every .cbr (optional)",
    nullptr,
};

// The environment settings qralog reads, one row each.
static const CommandEnvSetting QralogEnvironment[] = {
    {"QRALOG_RIG_MODEL", "the radio's Hamlib model number (rigctl -l; 2 a rigctld); no radio when unset"},
    {"QRALOG_RIG_PORT", "the radio's serial device, or host:port of the rigctld for model 2"},
    {"QRALOG_RIG_SPEED", "the radio's serial speed in baud (the model's default when unset)"},
    {"TZ", "not read: the log and the screen keep UTC whatever the zone"},
    {nullptr, nullptr},
};

// Reads the command line against qralog's usage.
int QralogCommandLine(int argc, char** argv, int* exitCode) {
    static const SampleFile* const samples[] = {&SampleStations, nullptr};
    static const CommandHelp help = {"qralog", QralogFiles, QralogEnvironment, samples};
    return CommandLineRead(argc, argv, help, exitCode);
}

// Runs qralog; it ends from the quit dialog, Alt+X in an input field or a fatal error.
int QralogMain() {
    qra::RunQraLog();
}
