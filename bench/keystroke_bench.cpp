// One keystroke in the call field with a big log: the key action, the duplicate and
// partial check over 2,000 worked stations, with 6,000 QSOs kept in memory.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>

#include "keylog/core/entry.h"
#include "keylog/core/state.h"
#include "keylog/core/worked.h"
#include "platform/headless/headless.h"
#include "platform/screen.h"

// Never reached in the benchmark: nothing waits for keys.
static void BenchEnd(HeadlessEnd, int) { abort(); }

// Fills the worked table and the QSO table with made-up stations.
static void FillLog() {
    static bool filled = false;
    if (filled) return;
    filled = true;
    Headless.onEnd = BenchEnd;
    HeadlessInstall();
    ScreenInit();
    BuildKeyTable();
    srand(7);
    char call[13], key[9];
    while (Worked.count < 2000) {
        snprintf(call, sizeof call, "QQ%d%c%c%c", rand() % 10, 'A' + rand() % 26, 'A' + rand() % 26, 'A' + rand() % 26);
        WorkedKey(call, key);
        int pos;
        if (!FindWorked(key, &pos)) InsertWorked(key, pos);
    }
    for (int i = 1; i <= 6000; i++) {
        char entry[55];
        snprintf(entry, sizeof entry, "DEC.23   3.5 12:%02d %-12.12s 1%03d  2005  2", i % 60, Worked.entries[i % 2000 + 1].text,
                 i % 1000);
        QsoTableAdd(entry, 2);
    }
}

// Typing one more character and taking it back: two key actions, two checks.
static void BM_CallFieldKeystroke(benchmark::State& state) {
    FillLog();
    snprintf(Entry.call, sizeof Entry.call, "QQ1");
    Entry.active = FieldCall;
    Entry.cursor = 4;
    for (auto _ : state) {
        RunKeyAction('A');
        RunKeyAction(8);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_CallFieldKeystroke);

// A call typed exactly as a worked one: the check stops at the duplicate and lists its QSO.
static void BM_DuplicateCall(benchmark::State& state) {
    FillLog();
    snprintf(Entry.call, sizeof Entry.call, "%.8s", Worked.entries[1000].text);
    Worked.entries[1000].text[8] = '1';
    for (auto _ : state) CheckDupe();
}
BENCHMARK(BM_DuplicateCall);

BENCHMARK_MAIN();
