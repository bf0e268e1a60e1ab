// The parts of an install that scripts/bench sets side by side with their
// references: zlib level 9 alone on the pack's entries, on one core;
// Crc32Msb through each of its implementations over the payload; new files
// written into one folder, with and without the remembered listings.
// The payload is TH2_BENCH_PAYLOAD, else the build's own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "archive/ace_walk.h"
#include "archive/stream.h"
#include "files/read_file.h"
#include "pack/crc32_msb.h"
#include "pack/crc32_msb_paths.h"
#include "pack/names.h"
#include "payload/entry_routing.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

const char* PayloadPath() {
  const char* path = std::getenv("TH2_BENCH_PAYLOAD");
  return path && *path ? path : TH2_BENCH_PAYLOAD_DEFAULT;
}

const Bytes& Payload() {
  static const Bytes bytes = [] {
    Bytes loaded;
    if (ReadWholeFile(PayloadPath(), &loaded) != ReadStatus::kRead)
      std::fprintf(stderr, "cannot read %s\n", PayloadPath());
    return loaded;
  }();
  return bytes;
}

// The entries the install hands to the pack: routed there, and the first of
// each name (the writer refuses later ones).
const std::vector<Bytes>& PackEntries() {
  static const std::vector<Bytes> entries = [] {
    std::vector<Bytes> found;
    std::set<uint32_t> names;
    std::string error;
    WalkAceArchive(
        Payload().data(), static_cast<uint32_t>(Payload().size()), AceWalkDecode::kHold,
        [&](const AceWalkEntry& entry, const AceEntryBytes& data, const std::string&) {
          if (ClassifyEntry(entry.name.c_str(), true, static_cast<int32_t>(data.size())) != EntryRoute::kPack) return;
          if (names.insert(Crc32MsbLower(BaseName(entry.name.c_str()), 0)).second)
            found.emplace_back(data.begin(), data.end());
        },
        &error);
    return found;
  }();
  return entries;
}

// zlib level 9 alone, one entry after another, with the output room the
// writer's definition gives (twice the content and 12 bytes).
void BM_Zlib9PackEntries(benchmark::State& state) {
  const std::vector<Bytes>& entries = PackEntries();
  std::size_t bytes = 0;
  for (const Bytes& e : entries) bytes += e.size();
  Bytes out;
  for (auto _ : state) {
    for (const Bytes& e : entries) {
      uLongf length = 2 * e.size() + 12;
      if (out.size() < length) out.resize(length);
      compress2(out.data(), &length, e.data(), e.size(), 9);
      benchmark::DoNotOptimize(length);
    }
  }
  state.counters["entries"] = static_cast<double>(entries.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Zlib9PackEntries)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// Crc32Msb over the whole payload in memory: 0 byte table, 1 sliced, 2
// folded 16 bytes to a vector, 3 folded 64, 4 the one the install uses.
void BM_Crc32Msb(benchmark::State& state) {
  const Bytes& data = Payload();
  const Crc32MsbPath paths[] = {Crc32MsbPath::kBytewise, Crc32MsbPath::kSliced, Crc32MsbPath::kFolded,
                                Crc32MsbPath::kFoldedWide};
  const int which = static_cast<int>(state.range(0));
  if (which < 4 && !Crc32MsbHasPath(paths[which])) {
    state.SkipWithError("not on this processor");
    return;
  }
  for (auto _ : state) {
    uint32_t crc = which < 4 ? Crc32MsbVia(paths[which], data.data(), static_cast<uint32_t>(data.size()), 0)
                             : Crc32Msb(data.data(), static_cast<uint32_t>(data.size()), 0);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
// Repeated, since scripts/bench takes the fastest run, as it does of cksum.
BENCHMARK(BM_Crc32Msb)->Unit(benchmark::kMillisecond)->DenseRange(0, 4)->Repetitions(10);

// As cksum works: the file read in 64 KiB pieces (from the page cache) with
// read(2), each piece checked as it comes.
void BM_Crc32MsbReadingTheFile(benchmark::State& state) {
  std::vector<unsigned char> piece(64 << 10);
  std::size_t total = 0;
  for (auto _ : state) {
    int fd = ::open(PayloadPath(), O_RDONLY);
    if (fd < 0) {
      state.SkipWithError("cannot open the payload");
      return;
    }
    uint32_t crc = 0;
    ssize_t n;
    total = 0;
    while ((n = ::read(fd, piece.data(), piece.size())) > 0) {
      crc = Crc32Msb(piece.data(), static_cast<uint32_t>(n), crc);
      total += static_cast<std::size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}
BENCHMARK(BM_Crc32MsbReadingTheFile)->Unit(benchmark::kMillisecond)->Repetitions(10);

// range(0) new files of 1 KiB written into one empty folder as the install
// writes them; range(1) 1 with the remembered listings, 0 without.
void BM_NewFilesInOneFolder(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const bool remembered = state.range(1) != 0;
  const std::string content(1024, 'x');
  // Below the current folder: the file system a game folder would be on.
  const fs::path folder = fs::current_path() / ("th2bench-files-" + std::to_string(files));
  std::vector<std::string> names;
  for (int i = 0; i < files; ++i) names.push_back(folder.string() + "\\file" + std::to_string(i) + ".dat");
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(folder);
    fs::create_directories(folder);
    state.ResumeTiming();
    if (remembered) platform::BeginFolderCache();
    for (const std::string& name : names) {
      MemoryStream entry;
      entry.Open(name.c_str(), 1024);
      entry.Write(content.data(), static_cast<int32_t>(content.size()));
      if (!entry.SaveToFile("")) state.SkipWithError("a file was not written");
    }
    if (remembered) platform::EndFolderCache();
  }
  fs::remove_all(folder);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * files);
}
BENCHMARK(BM_NewFilesInOneFolder)
    ->Unit(benchmark::kMillisecond)
    ->Args({250, 1})
    ->Args({4000, 1})
    ->Args({250, 0})
    ->Args({4000, 0})
    ->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
