// The key decoder on a burst of 1000 keys of mixed kinds (a paste, or keys
// typed while the program was busy), read at once and read a byte at a time.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/keys.h"

namespace {

// One key of each kind a burst holds.
const char* const BurstKeys[] = {
    "q", "\033OP", "\033[1;5H", "\033x", "\r", "\xd0\x9f", "\033[2;5~", "\033[24~", "\033[13;5u", "\x7f",
    "\033[1;3P", "\033[[A", "\033\033[5~", "7", "\033[27;5;13~", "\xd1\x8f",
};

// The bytes of a 1000-key burst.
std::string Burst() {
    std::string bytes;
    for (int i = 0; i < 1000; i++) bytes += BurstKeys[i % (sizeof BurstKeys / sizeof BurstKeys[0])];
    return bytes;
}

// Decodes the burst from one read.
void BurstInOneRead(benchmark::State& state) {
    std::string bytes = Burst();
    KeyDecoderReset();
    for (auto _ : state) {
        KeyQueueClear();
        KeyDecoderFeed((const uint8_t*)bytes.data(), (int)bytes.size(), 1000);
        benchmark::DoNotOptimize(KeyQueueCount());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BurstInOneRead);

// Decodes the burst fed one byte per read.
void BurstByteByByte(benchmark::State& state) {
    std::string bytes = Burst();
    KeyDecoderReset();
    for (auto _ : state) {
        KeyQueueClear();
        for (char c : bytes) KeyDecoderFeed((const uint8_t*)&c, 1, 1000);
        benchmark::DoNotOptimize(KeyQueueCount());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BurstByteByByte);

}  // namespace

BENCHMARK_MAIN();
