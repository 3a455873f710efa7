// libFuzzer targets for the readers of keylog's input files: each input is written as the file
// and read back the way the start-up reads it. FUZZ_READER picks the reader:
// 1 "Points.lst", 2 "Stns.lst", 3 "Vel_Brod.ini", 4 the old log replayed by the recovery, 5 "Texts.lst"
// with every message keyed, its marks filled in from an own call, a call-sign field and a sent number
// that the input's first line gives.
#include <dirent.h>
#include <setjmp.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "keylog/core/entry.h"
#include "keylog/core/state.h"
#include "keylog/keyer/engine.h"
#include "keylog/keyer/keyer.h"
#include "keylog/store/lists.h"
#include "keylog/store/logfile.h"
#include "keylog/store/station.h"
#include "platform/headless/headless.h"
#include "platform/screen.h"
#include "tests/fuzz/fuzz_files.h"

// Where a reader that ends the program (a key wait with no keys, an I/O stop) comes back to.
static jmp_buf FuzzReturn;

// The program ended inside the reader: back to the fuzzer for the next input.
static void FuzzEnd(HeadlessEnd, int) { longjmp(FuzzReturn, 1); }

// The station and tables as they are at start, put back before every input.
static StationState StationAtStart;
static QsoTexts TextsAtStart;
static KeyerState KeyerAtStart;
static EntryState EntryAtStart;

#if FUZZ_READER == 5
// The first line of the input gives the own call, the call-sign field, the sent number and the zero
// character, a field each in that order between tabs; the rest is "Texts.lst". Every message is then
// keyed as its key would send it.
static void KeyTextsAndMarks(const uint8_t* data, size_t size) {
    size_t end = 0;
    while (end < size && data[end] != '\n') end++;
    char fields[4][16] = {};
    int field = 0, len = 0;
    for (size_t i = 0; i < end && field < 4; i++) {
        if (data[i] == '\t') {
            field++;
            len = 0;
        } else if (len < 15) {
            fields[field][len++] = (char)data[i];
        }
    }
    snprintf(Station.ownCall, sizeof Station.ownCall, "%s", fields[0]);
    snprintf(Entry.call, sizeof Entry.call, "%s", fields[1]);
    snprintf(Texts.sentText, sizeof Texts.sentText, "%s", fields[2]);
    snprintf(Station.lastCall, sizeof Station.lastCall, "%s", fields[1]);
    Keyer.zeroChar = fields[3][0] ? fields[3][0] : 'T';
    size_t from = end < size ? end + 1 : size;
    WriteInput("Texts.lst", data + from, size - from);
    LoadTexts();
    Station.modeCode = 1;
    for (int k = 1; k <= MessageCount; k++) SendMessage(MessageTable[k]);
}
#endif

// One input: the file written, the reader run, nothing left behind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        EnterFuzzDir("klfuzz");
        Headless.onEnd = FuzzEnd;
        BuildMorseTable();
        Keying.unitMs = SpeedTable[13].unitMs;
        StationAtStart = Station;
        TextsAtStart = Texts;
        KeyerAtStart = Keyer;
        EntryAtStart = Entry;
        ready = true;
    }
    HeadlessInstall();
    ScreenInit();
    Station = StationAtStart;
    Texts = TextsAtStart;
    Keyer = KeyerAtStart;
    Entry = EntryAtStart;
    if (setjmp(FuzzReturn) == 0) {
#if FUZZ_READER == 1
        WriteInput("Points.lst", data, size);
        LoadPoints();
#elif FUZZ_READER == 2
        WriteInput("Stns.lst", data, size);
        LoadStations();
#elif FUZZ_READER == 3
        WriteInput("Vel_Brod.ini", data, size);
        LoadSettings();
#elif FUZZ_READER == 5
        KeyTextsAndMarks(data, size);
#else
        snprintf(Station.ownCall, sizeof Station.ownCall, "QQ1ABC");
        unlink("QQ1ABC.bak");
        WriteInput("QQ1ABC.all", data, size);
        QsoTableClear();
        QsoTable.missing = 0;
        RecoverLog();
#endif
    }
    return 0;
}
