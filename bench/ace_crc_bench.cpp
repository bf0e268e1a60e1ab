// Throughput of AceCrc32 over buffers from one cache line to several MiB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "archive/ace_crc.h"

namespace {

void BM_AceCrc32(benchmark::State& state) {
  std::vector<unsigned char> data(static_cast<size_t>(state.range(0)));
  uint32_t seed = 1;
  // Unsigned arithmetic wraps modulo 2^32. The top byte is taken because the low bits of such a
  // generator repeat after short periods.
  for (unsigned char& c : data) c = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 24);
  uint32_t reg = 0xFFFFFFFFu;
  for (auto _ : state) {
    // The result is the next call's start value, so each call depends on the one before.
    reg = AceCrc32(reg, data.data(), static_cast<uint32_t>(data.size()));
    benchmark::DoNotOptimize(reg);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_AceCrc32)->Arg(64)->Arg(2048)->Arg(1 << 16)->Arg(8 << 20);

}  // namespace

BENCHMARK_MAIN();
