// libFuzzer targets for the readers of keylog's input files: each input is written as the file
// and read back the way the start-up reads it. FUZZ_READER picks the reader:
// 1 "Points.lst", 2 "Stns.lst", 3 "Vel_Brod.ini", 4 the old log replayed by the recovery.
#include <setjmp.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "keylog/core/state.h"
#include "keylog/store/lists.h"
#include "keylog/store/logfile.h"
#include "keylog/store/station.h"
#include "platform/headless.h"
#include "platform/screen.h"

// Where a reader that ends the program (a key wait with no keys, an I/O stop) comes back to.
static jmp_buf FuzzReturn;

// The program ended inside the reader: back to the fuzzer for the next input.
static void FuzzEnd(HeadlessEnd, int) { longjmp(FuzzReturn, 1); }

// The station and tables as they are at start, put back before every input.
static StationState StationAtStart;
static QsoTexts TextsAtStart;

// Writes the input as a file of the fuzz directory.
static void WriteInput(const char* name, const uint8_t* data, size_t size) {
    FILE* f = fopen(name, "wb");
    if (!f) abort();
    fwrite(data, 1, size, f);
    fclose(f);
}

// One input: the file written, the reader run, nothing left behind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        char dir[] = "/tmp/klfuzz.XXXXXX";
        if (!mkdtemp(dir) || chdir(dir) != 0) abort();
        Headless.onEnd = FuzzEnd;
        StationAtStart = Station;
        TextsAtStart = Texts;
        ready = true;
    }
    HeadlessInstall();
    ScreenInit();
    Station = StationAtStart;
    Texts = TextsAtStart;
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
