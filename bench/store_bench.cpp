// The log store against the disk: start-up recovery and the rewrite of a 6,200-QSO log,
// each beside a plain read + write + fsync of the same file in the same run (the ratio is
// the figure to watch on a noisy machine), and the per-QSO append with its fsync.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "keylog/core/logging.h"
#include "keylog/core/state.h"
#include "keylog/store/logfile.h"
#include "platform/headless/headless.h"
#include "platform/screen.h"

// Never reached: nothing here waits for a key.
static void BenchEnd(HeadlessEnd, int) { abort(); }

// A fresh directory with a 6,200-QSO log of made-up stations; the current directory from then on.
static void MakeBigLog() {
    static bool made = false;
    if (made) return;
    made = true;
    char dir[] = "/tmp/klbench.XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) abort();
    Headless.onEnd = BenchEnd;
    HeadlessInstall();
    ScreenInit();
    snprintf(Station.ownCall, sizeof Station.ownCall, "QQ1ABC");
    FILE* f = fopen("QQ1ABC.all", "wb");
    fprintf(f, "Contest: REPUBLIC OF BASHKORTOSTAN OPEN CHAMPIONSHIP\r\nStation: QQ1ABC\r\n\r\n");
    const char* bands[] = {"1.8", "3.5", "7  ", "14 ", "21 ", "28 "};
    for (int i = 0; i < 6200; i++) {
        char call[13];
        snprintf(call, sizeof call, "QQ%d%c%c%c", i % 10, 'A' + i % 26, 'A' + (i / 26) % 26, 'A' + (i / 676) % 26);
        fprintf(f, "DEC.23.2026  %s      CW  %02d:%02d  %-12s %-5d  2005     2\r\n", bands[i % 6], 12 + i / 600 % 10,
                i / 10 % 60, call, 1000 + i % 9000);
    }
    fclose(f);
}

// A plain copy of the log: read it whole, write it to another file, fsync.
static void PlainCopy() {
    std::string bytes;
    char buf[65536];
    int in = open("QQ1ABC.all", O_RDONLY);
    ssize_t n;
    while ((n = read(in, buf, sizeof buf)) > 0) bytes.append(buf, (size_t)n);
    close(in);
    int out = open("copy.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (write(out, bytes.data(), bytes.size()) != (ssize_t)bytes.size()) abort();
    fsync(out);
    close(out);
}

// Seconds a step takes.
template <typename F>
static double Seconds(F step) {
    auto t0 = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Start-up recovery of the whole log, and its ratio to the plain copy.
static void BM_RecoverLog(benchmark::State& state) {
    MakeBigLog();
    double plain = 0, recover = 0;
    for (auto _ : state) {
        plain += Seconds(PlainCopy);
        QsoTableClear();
        recover += Seconds(RecoverLog);
    }
    if (QsoTable.count != 6200) state.SkipWithError("the log did not read back whole");
    state.counters["ratio_to_plain_copy"] = recover / plain;
}
BENCHMARK(BM_RecoverLog)->Unit(benchmark::kMillisecond)->Iterations(10);

// The rewrite of 6,200 kept entries, and its ratio to the plain copy.
static void BM_RewriteLog(benchmark::State& state) {
    MakeBigLog();
    if (QsoTable.count == 0) RecoverLog();
    double plain = 0, rewrite = 0;
    for (auto _ : state) {
        plain += Seconds(PlainCopy);
        int h, m;
        rewrite += Seconds([&] { RewriteLog(&h, &m); });
    }
    state.counters["ratio_to_plain_copy"] = rewrite / plain;
}
BENCHMARK(BM_RewriteLog)->Unit(benchmark::kMillisecond)->Iterations(10);

// One QSO appended and synced: the median and the 99th percentile over the run.
static void BM_AppendQso(benchmark::State& state) {
    MakeBigLog();
    Station.isOperating = true;
    std::vector<double> us;
    int n = 0;
    for (auto _ : state) {
        snprintf(Entry.call, sizeof Entry.call, "QQ%dX%c", n % 10, 'A' + n % 26);
        snprintf(Entry.rcvd, sizeof Entry.rcvd, "2%03d", n % 1000);
        n++;
        us.push_back(1e6 * Seconds(LogQso));
    }
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
}
BENCHMARK(BM_AppendQso)->Iterations(500);

BENCHMARK_MAIN();
