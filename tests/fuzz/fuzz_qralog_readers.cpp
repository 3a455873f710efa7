// libFuzzer targets for the readers of qralog's input files: each input is written as the file
// and read back the way the start-up reads it. FUZZ_READER picks the reader:
// 1 "ZOR.ini", 2 "Stns.lst", 3 the old log replayed by the recovery.
#include <dirent.h>
#include <setjmp.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/headless/headless.h"
#include "platform/screen.h"
#include "qralog/core/record.h"
#include "qralog/core/state.h"
#include "qralog/files/recovery.h"
#include "qralog/files/settings.h"
#include "tests/fuzz/fuzz_files.h"

using namespace qra;

// Where a reader that ends the program (a key wait with no keys, an I/O stop) comes back to.
static jmp_buf FuzzReturn;

// The program ended inside the reader: back to the fuzzer for the next input.
static void FuzzEnd(HeadlessEnd, int) { longjmp(FuzzReturn, 1); }

// The station as it is at start, put back before every input.
static QraStationState StationAtStart;

// One input: the file written, the reader run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        EnterFuzzDir("qrfuzz");
        Headless.onEnd = FuzzEnd;
        StationAtStart = QraStation;
        ready = true;
    }
    HeadlessInstall();
    ScreenInit();
    QraStation = StationAtStart;
    if (setjmp(FuzzReturn) == 0) {
#if FUZZ_READER == 1
        WriteInput("ZOR.ini", data, size);
        ReadSettings();
#elif FUZZ_READER == 2
        WriteInput("Stns.lst", data, size);
        LoadStations();
#else
        snprintf(QraStation.ownCall, sizeof QraStation.ownCall, "QQ1ABC");
        unlink("QQ1ABC.bak");
        WriteInput("QQ1ABC.all", data, size);
        ClearEntries();
        RecoverQraLog();
#endif
    }
    return 0;
}
