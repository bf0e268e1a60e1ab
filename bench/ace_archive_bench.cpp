// Archiver and decoder throughput against zlib on the same bytes: a mixed
// tree of this project's own sources and generated game-like data. Prints the
// decode-speed and size ratios after the runs.
#include <benchmark/benchmark.h>
#include <zlib.h>
#ifdef TH2_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "archive/ace_reader.h"
#include "archive/ace_walk.h"
#include "archive/ace_writer.h"
#include "files/read_file.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// `name` is the path stored in the archive, with a backslash after its top folder; `data` is the
// file's whole content.
struct TreeFile {
  std::string name;
  Bytes data;
};

// The paths are gathered and sorted before anything is read, because a directory iterator gives no
// fixed order. In a solid archive the order of the files affects the packed size, so sorting keeps
// runs on the same sources comparable.
void AddSources(std::vector<TreeFile>* tree) {
  std::vector<fs::path> paths;
  for (const auto& e : fs::recursive_directory_iterator(TH2_SOURCE_DIR)) {
    const std::string rel = fs::relative(e.path(), TH2_SOURCE_DIR).generic_string();
    // rfind with position 0 is a prefix test on the relative path: "build/x.cpp" and
    // "build-debug/x.cpp" are left out, and so is ".github/x.md", while "bench/build.cpp" stays.
    if (rel.rfind("build", 0) == 0 || rel.rfind(".git", 0) == 0 || !e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string();
    if (ext == ".cpp" || ext == ".h" || ext == ".md" || ext == ".txt" || ext == ".json") paths.push_back(e.path());
  }
  std::sort(paths.begin(), paths.end());
  for (const fs::path& p : paths) {
    Bytes data;
    if (ReadWholeFile(p.string().c_str(), &data) == ReadStatus::kCannotOpen) continue;
    tree->push_back({"src\\" + fs::relative(p, TH2_SOURCE_DIR).string(), data});
  }
}

// Meshes: vertex records of floats that drift slowly, with index lists.
Bytes Mesh(uint32_t seed, size_t vertices) {
  // mt19937 gives the same sequence for the same seed everywhere, so equal arguments give equal
  // bytes. The patched mesh in Tree() depends on this.
  std::mt19937 rng(seed);
  Bytes out;
  float x = 0, y = 0, z = 0;
  for (size_t k = 0; k < vertices; ++k) {
    x += static_cast<float>(rng() % 100) / 1000.0f;
    y += static_cast<float>(rng() % 7) / 100.0f;
    z = static_cast<float>(k % 64) * 0.25f;
    // Eight floats make 32 bytes a vertex. x and y only grow, by small random steps, while z
    // repeats every 64 vertices and the seventh float every 17, which gives the compressors both
    // near and exact repeats.
    const float v[8] = {x, y, z, 0.0f, 1.0f, 0.0f, static_cast<float>(k % 17) / 16.0f, 0.5f};
    const unsigned char* p = reinterpret_cast<const unsigned char*>(v);
    out.insert(out.end(), p, p + sizeof v);
  }
  // Written as k + 2 < vertices so that fewer than three vertices give no triangles; vertices - 2
  // would wrap around in size_t. The indexes are 16 bits wide, which holds the largest mesh of
  // Tree(): 20000 + 3000 * 11 = 53000 vertices.
  for (size_t k = 0; k + 2 < vertices; ++k) {
    const uint16_t tri[3] = {static_cast<uint16_t>(k), static_cast<uint16_t>(k + 1), static_cast<uint16_t>(k + 2)};
    const unsigned char* p = reinterpret_cast<const unsigned char*>(tri);
    out.insert(out.end(), p, p + sizeof tri);
  }
  return out;
}

// Mission scripts: many similar lines with changing numbers.
Bytes Script(uint32_t seed, size_t lines) {
  static const char* verbs[] = {"spawn", "move", "attack", "wait", "say", "trigger", "set", "give"};
  static const char* things[] = {"orc_warrior", "knight", "wolf", "gate", "banner", "chest", "torch", "scroll"};
  std::mt19937 rng(seed);
  std::string text;
  // The step number at the end makes each line differ from the others, so matches break off at the
  // numbers instead of running on over whole lines.
  for (size_t k = 0; k < lines; ++k) {
    text += verbs[rng() % 8];
    text += " ";
    text += things[rng() % 8];
    text +=
        " " + std::to_string(rng() % 2000) + " " + std::to_string(rng() % 2000) + " ; step " + std::to_string(k) + "\n";
  }
  return Bytes(text.begin(), text.end());
}

// Random bytes leave a compressor nothing to find, so these files measure how fast incompressible
// data passes through and hold the overall ratio down to a realistic level.
Bytes Noise(uint32_t seed, size_t size) {  // already-compressed textures and sounds
  std::mt19937 rng(seed);
  Bytes out(size);
  for (unsigned char& b : out) b = static_cast<unsigned char>(rng());
  return out;
}

// Built once, on the first call, and then shared. The archive, the zlib stream and the comparisons
// all take the files in this order, so it must not change between calls.
const std::vector<TreeFile>& Tree() {
  static const std::vector<TreeFile> tree = [] {
    std::vector<TreeFile> t;
    AddSources(&t);
    for (uint32_t k = 0; k < 12; ++k)
      t.push_back({"data\\mesh" + std::to_string(k) + ".msh", Mesh(k, 20000 + 3000 * k)});
    for (uint32_t k = 0; k < 12; ++k) t.push_back({"addon\\missions\\m" + std::to_string(k) + ".mis", Script(k, 8000)});
    // A patched copy of an earlier mesh: the solid window finds it.
    Bytes patched = Mesh(3, 29000);
    // Mesh 3 above has 20000 + 3000 * 3 = 29000 vertices, so the same arguments rebuild it
    // exactly. Its 29000 * 32 + 28998 * 6 = 1101988 bytes then get 270 changed bytes, one every
    // 4096, leaving long matches between them.
    for (size_t k = 0; k < patched.size(); k += 4096) patched[k] ^= 0x55;
    t.push_back({"data\\mesh3_v13.msh", patched});
    for (uint32_t k = 0; k < 4; ++k) t.push_back({"data\\tex" + std::to_string(k) + ".dds", Noise(k, 150000)});
    return t;
  }();
  return tree;
}

// The contents end to end, without names or padding. This is both zlib's input and what decoding
// the entries one after another must give, so it serves as the reference for the comparisons and
// as the byte count behind the rates.
const Bytes& Concatenated() {
  static const Bytes all = [] {
    Bytes b;
    for (const TreeFile& f : Tree()) b.insert(b.end(), f.data.begin(), f.data.end());
    return b;
  }();
  return all;
}

// Adds the files in Tree() order, so the decoded entries line up with Concatenated(). The writer
// fills `archive` through the pointer it is given, and Close comes before the result is used.
Bytes MakeArchive() {
  Bytes archive;
  AceArchiveWriter writer;
  writer.OpenMemory(&archive, AceCreateOptions());
  std::string error;
  for (const TreeFile& f : Tree()) writer.AddFile(f.name, f.data.data(), f.data.size(), false, &error);
  writer.Close(&error);
  return archive;
}

// compressBound gives the worst-case size, so compress2 cannot run out of room. `size` holds the
// room on the way in and the packed length on the way out, to which the buffer is then cut.
Bytes Zlib9(const Bytes& in) {
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  Bytes out(size);
  compress2(out.data(), &size, in.data(), static_cast<uLong>(in.size()), 9);
  out.resize(size);
  return out;
}

std::map<std::string, double> g_rates;     // bytes per second by benchmark
std::map<std::string, double> g_counters;  // "benchmark counter" to its value, of the last run
// Zero means that the benchmark setting it did not run, for instance because of a filter; main
// then leaves out the size ratio.
double g_aceSize = 0, g_zlibSize = 0;

void BM_AceCreateSolid(benchmark::State& state) {
  Bytes archive;
  for (auto _ : state) {
    archive = MakeArchive();
    benchmark::DoNotOptimize(archive.data());
  }
  // Counts unpacked bytes, not archive bytes, as the decoders do, so that all the rates share one
  // measure.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Concatenated().size()));
  g_aceSize = static_cast<double>(archive.size());
  state.counters["packed"] = g_aceSize;
  state.counters["ratio_to_input"] = g_aceSize / static_cast<double>(Concatenated().size());
}

void BM_Zlib9Compress(benchmark::State& state) {
  Bytes packed;
  for (auto _ : state) {
    packed = Zlib9(Concatenated());
    benchmark::DoNotOptimize(packed.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Concatenated().size()));
  g_zlibSize = static_cast<double>(packed.size());
  state.counters["packed"] = g_zlibSize;
}

// Decodes every entry in archive order, as the installer's extraction does
// (2048-byte calls), straight into `out`, which like zlib's output buffer is
// allocated once for the whole unpacked tree (plus one call's worth, since
// a call may end up to 258 bytes past an entry's end on damaged input).
// Returns the bytes produced, or 0 on any error or data CRC mismatch.
size_t DecodeInto(const Bytes& archive, Bytes* out) {
  constexpr uint32_t kChunk = 2048;
  MemoryStream input;
  input.Open("archive", 0);
  input.SetData(archive.data(), static_cast<uint32_t>(archive.size()), false);
  size_t produced = 0;
  AceReader ace;
  bool ok = SetUpAceReader(ace, &input) && FindArchive(ace);
  while (ok && ReadHeader(ace, true)) {
    // Only headers of type 1 are decoded here; for others the loop goes straight on to the next
    // header.
    if (ace.header.type != 1) continue;
    InitEntry(ace);
    const size_t entryStart = produced;
    // A whole chunk must fit before each call. With the callers' buffer of the tree's size plus
    // 2048, that still holds when the whole tree has been produced, so the last call, which
    // returns 0, can be made too.
    while (ace.errorCode == kAceOk && produced + kChunk <= out->size()) {
      const uint32_t n = DecodeChunk(ace, out->data() + produced, kChunk);
      if (n == 0) break;
      produced += n;
    }
    // An entry counts only with no error, its full size and a matching CRC; otherwise the loop
    // stops before the next header. If the headers end early, `ok` stays true and the count is
    // merely short, so callers compare it with the expected total.
    ok = ace.errorCode == kAceOk && produced - entryStart == ace.header.unpackedSize &&
         ace.dataCrc == ace.header.dataCrc;
  }
  CleanUpAceReader(ace);
  return ok ? produced : 0;
}

void BM_AceDecodeSolid(benchmark::State& state) {
  const Bytes archive = MakeArchive();
  // The extra 2048 must match kChunk in DecodeInto: with less, its loop could stop before the last
  // entry is complete.
  Bytes out(Concatenated().size() + 2048);
  size_t produced = 0;
  for (auto _ : state) {
    produced = DecodeInto(archive, &out);
    benchmark::DoNotOptimize(out.data());
  }
  // Checked once, after the timed loop, on the last iteration's output. `out` is longer than the
  // tree, so the sizes are compared through `produced` and only the tree's length of bytes through
  // std::equal.
  if (produced != Concatenated().size() || !std::equal(Concatenated().begin(), Concatenated().end(), out.begin()))
    state.SkipWithError("decoded bytes differ");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Concatenated().size()));
}

// The archiver's own walk (acepack test and extract), which gathers each
// entry in a vector of its own.
void BM_AceWalkSolid(benchmark::State& state) {
  const Bytes archive = MakeArchive();
  size_t produced = 0;
  for (auto _ : state) {
    // The callback adds up entry sizes, so the sum starts again each iteration; otherwise two
    // iterations would give twice the tree's size.
    produced = 0;
    std::string error;
    const bool ok = WalkAceArchive(
        archive.data(), static_cast<uint32_t>(archive.size()), AceWalkDecode::kHold,
        [&](const AceWalkEntry&, const AceEntryBytes& data, const std::string&) { produced += data.size(); }, &error);
    if (!ok) state.SkipWithError(error.c_str());
  }
  if (produced != Concatenated().size()) state.SkipWithError("decoded size differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Concatenated().size()));
}

void BM_ZlibUncompress(benchmark::State& state) {
  const Bytes packed = Zlib9(Concatenated());
  Bytes out(Concatenated().size());
  for (auto _ : state) {
    // Set anew each time, because uncompress replaces the room with the length it produced.
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK)
      state.SkipWithError("zlib failed");
    benchmark::DoNotOptimize(out.data());
  }
  if (out != Concatenated()) state.SkipWithError("zlib's bytes differ");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Concatenated().size()));
}

#ifdef TH2_HAVE_LIBDEFLATE
// libdeflate's whole-buffer decompressor on zlib's own stream.
void BM_LibdeflateUncompress(benchmark::State& state) {
  const Bytes packed = Zlib9(Concatenated());
  Bytes out(Concatenated().size());
  // Allocated once outside the timed loop, so only decompression is measured.
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    // With a null pointer for the actual size, libdeflate succeeds only if the output fills the
    // given room exactly, so `out` has just the tree's size here.
    if (libdeflate_zlib_decompress(d, packed.data(), packed.size(), out.data(), out.size(), nullptr) !=
        LIBDEFLATE_SUCCESS)
      state.SkipWithError("libdeflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_decompressor(d);
  if (out != Concatenated()) state.SkipWithError("libdeflate's bytes differ");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Concatenated().size()));
}
BENCHMARK(BM_LibdeflateUncompress)->Unit(benchmark::kMillisecond);
#endif

// The three decoders in turn within each iteration, each one's fastest pass
// kept: their ratios then come from the same moments of the machine's load.
void BM_DecodeSideBySide(benchmark::State& state) {
  const Bytes archive = MakeArchive();
  const Bytes packed = Zlib9(Concatenated());
  Bytes out(Concatenated().size() + 2048);
#ifdef TH2_HAVE_LIBDEFLATE
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
#endif
  // Seconds, in the order ACE, zlib, libdeflate. The start value is larger than any real pass, so
  // the first measurement replaces it.
  double best[3] = {1e9, 1e9, 1e9};
  auto timed = [](double* keep, auto&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    *keep = std::min(*keep, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  };
  bool ok = true;
  for (auto _ : state) {
    // Once a decoder has failed, `ok &&` skips the remaining work and the times mean nothing; the
    // error set after the loop marks the run.
    timed(&best[0], [&] { ok = ok && DecodeInto(archive, &out) == Concatenated().size(); });
    timed(&best[1], [&] {
      uLongf size = static_cast<uLongf>(out.size());
      ok = ok && uncompress(out.data(), &size, packed.data(), static_cast<uLong>(packed.size())) == Z_OK;
    });
#ifdef TH2_HAVE_LIBDEFLATE
    timed(&best[2], [&] {
      // The room passed is the tree's size and not out.size(), which is 2048 larger: with the null
      // pointer an output shorter than the room is a failure.
      ok = ok && libdeflate_zlib_decompress(d, packed.data(), packed.size(), out.data(), Concatenated().size(),
                                            nullptr) == LIBDEFLATE_SUCCESS;
    });
#endif
  }
#ifdef TH2_HAVE_LIBDEFLATE
  libdeflate_free_decompressor(d);
#endif
  if (!ok) state.SkipWithError("a decoder failed");
  const double bytes = static_cast<double>(Concatenated().size());
  state.counters["ace_MBps"] = bytes / best[0] / 1e6;
  state.counters["zlib_MBps"] = bytes / best[1] / 1e6;
  // Speed is the inverse of time, so the ratio is turned over: 10 ms for ACE against 16 ms for
  // zlib gives 1.6, meaning ACE is 1.6 times as fast.
  state.counters["ace_per_zlib"] = best[1] / best[0];
#ifdef TH2_HAVE_LIBDEFLATE
  state.counters["libdeflate_MBps"] = bytes / best[2] / 1e6;
  state.counters["ace_per_libdeflate"] = best[2] / best[0];
#endif
}
// A fixed 30 iterations gives each decoder 30 passes to take its fastest from. This benchmark sets
// no bytes processed, so its figures reach main through g_counters and not g_rates.
BENCHMARK(BM_DecodeSideBySide)->Unit(benchmark::kMillisecond)->Iterations(30);

BENCHMARK(BM_AceCreateSolid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zlib9Compress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AceDecodeSolid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AceWalkSolid)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's fastest repetition: other work on the machine only
// ever slows a run down.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // Aggregates such as mean and median, which appear with repetitions, are left out of both
      // maps. A later repetition overwrites a counter, while the rate below keeps its maximum.
      if (r.run_type != Run::RT_Aggregate)
        for (const auto& c : r.counters) g_counters[r.run_name.function_name + " " + c.first] = c.second;
      if (r.run_type == Run::RT_Aggregate || !r.counters.count("bytes_per_second")) continue;
      // A new name starts at 0, so the first rate is taken as it is; after 300, 340 and 320 MB/s
      // the map holds 340.
      double& best = g_rates[r.run_name.function_name];
      best = std::max<double>(best, r.counters.at("bytes_per_second"));
    }
    // The base class still prints the usual table.
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  // The reporter fills the maps during this call, so every figure below has to be printed after
  // it.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nmixed tree: %zu files, %zu bytes\n", Tree().size(), Concatenated().size());
  // Looks the name up with count first, since [] alone would add an entry; a benchmark that did
  // not run gives 0, and its ratios below are left out instead of dividing by zero.
  auto rate = [](const char* name) { return g_rates.count(name) ? g_rates[name] : 0.0; };
  // One line per figure for scripts that read them.
  for (const auto& r : g_rates) std::printf("best %s %.0f bytes/s\n", r.first.c_str(), r.second);
  for (const auto& c : g_counters) std::printf("counter %s %.3f\n", c.first.c_str(), c.second);
  if (rate("BM_AceDecodeSolid") > 0 && rate("BM_ZlibUncompress") > 0)
    std::printf("decode speed / zlib inflate speed: %.2f (target >= 1.6)\n",
                rate("BM_AceDecodeSolid") / rate("BM_ZlibUncompress"));
  if (rate("BM_AceDecodeSolid") > 0 && rate("BM_LibdeflateUncompress") > 0)
    std::printf("decode speed / libdeflate speed: %.2f (target >= 0.75)\n",
                rate("BM_AceDecodeSolid") / rate("BM_LibdeflateUncompress"));
  if (g_aceSize > 0 && g_zlibSize > 0)
    std::printf("archive size / zlib-9 size: %.3f (target <= 0.9)\n", g_aceSize / g_zlibSize);
  if (rate("BM_AceCreateSolid") > 0)
    std::printf("archiving: %.1f MB/s (target >= 5)\n", rate("BM_AceCreateSolid") / 1e6);
  benchmark::Shutdown();
  // The targets are only printed for comparison; missing one does not change the exit code.
  return 0;
}
