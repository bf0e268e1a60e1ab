// Archives made by the archiver, read back through the real reader and
// decoder.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "archive/ace_reader.h"
#include "archive/ace_walk.h"
#include "archive/ace_writer.h"
#include "archiver_samples.h"

namespace {

using archiver_samples::Bytes;
using archiver_samples::Random;
using archiver_samples::RandomWithCopies;
using archiver_samples::Records;
using archiver_samples::Text;

struct Input {
  std::string name;
  Bytes data;
  bool folder = false;
  bool store = false;
};

// What the walk reported for one entry; problem is empty when it decoded without complaint.
struct Output {
  AceWalkEntry entry;
  Bytes data;
  std::string problem;
};

// Packs the inputs into an archive in memory, walks it and compares names and bytes in order, so
// each caller gets the exact-decoding check for free and adds only its own expectations about
// sizes, methods and flags. Failures here do not stop the test, so callers assert the number of
// outputs before indexing them.
std::vector<Output> RoundTrip(const std::vector<Input>& inputs, const AceCreateOptions& options) {
  Bytes archive;
  AceArchiveWriter writer;
  writer.OpenMemory(&archive, options);
  std::string error;
  for (const Input& in : inputs) {
    const bool ok = in.folder ? writer.AddFolder(in.name, &error)
                              : writer.AddFile(in.name, in.data.data(), in.data.size(), in.store, &error);
    EXPECT_TRUE(ok) << error;
  }
  EXPECT_TRUE(writer.Close(&error));
  std::vector<Output> outputs;
  const bool ok = WalkAceArchive(
      archive.data(), static_cast<uint32_t>(archive.size()), AceWalkDecode::kHold,
      [&](const AceWalkEntry& e, const AceEntryBytes& data, const std::string& problem) {
        // The bytes are copied, so the outputs outlive the walk.
        outputs.push_back({e, Bytes(data.begin(), data.end()), problem});
      },
      &error);
  EXPECT_TRUE(ok) << error;
  EXPECT_EQ(outputs.size(), inputs.size());
  // Bounded by both sizes, since a mismatch just above is reported but does not return.
  for (size_t k = 0; k < outputs.size() && k < inputs.size(); ++k) {
    EXPECT_EQ(outputs[k].problem, "") << inputs[k].name;
    EXPECT_EQ(outputs[k].entry.name, inputs[k].name);
    // Compared inside EXPECT_TRUE so that a failure prints the entry's name and not the data.
    EXPECT_TRUE(outputs[k].data == inputs[k].data) << inputs[k].name << ": decoded bytes differ";
  }
  return outputs;
}

// Random blocks that recur from far back: once 40 KiB back, once just under
// the window's size, once exactly the window's size.
Bytes FarRepeats() {
  Bytes out = Random(kAceWindowSize + 200000, 9);
  const size_t n = out.size();
  // Each round copies 300000 bytes from a fixed distance behind the current end. At 40000 the
  // source soon reaches bytes appended in the same round, so that block recurs seven and a half
  // times.
  for (size_t back : {size_t{40000}, size_t{kAceWindowSize - 7}, size_t{kAceWindowSize}}) {
    const size_t from = out.size() - back;
    for (size_t k = 0; k < 300000; ++k) out.push_back(out[from + k]);
  }
  EXPECT_GT(out.size(), n);
  return out;
}

TEST(AceRoundTrip, VariedDataDecodesExactly) {
  // Runs of one byte and a cycle of three, which call for matches that overlap their own output.
  Bytes runs(100000, 'A');
  runs.insert(runs.end(), 1000, 0);
  for (int k = 0; k < 5000; ++k) runs.push_back(static_cast<unsigned char>(k % 3));
  // The window wraps several times, with copies from close by and from up
  // to a window back reaching across each wrap.
  const Bytes big = RandomWithCopies(3 * kAceWindowSize + 12345, 3);
  // The checks below go by index, so the order matters. The last two are the smallest cases: a
  // single byte, and one byte repeated once.
  const std::vector<Input> inputs = {
      {"text.txt", Text(60000, 1)},
      {"records.bin", Records(4000)},
      {"random.bin", Random(100000, 2)},
      {"runs.bin", runs},
      {"big\\copies.bin", big},
      {"far.bin", FarRepeats()},
      {"tiny", {'x'}},
      {"two", {'a', 'a'}},
  };
  // Solid mode lets entries copy from those before them; the other mode has to manage with each
  // entry alone.
  for (bool solid : {true, false}) {
    AceCreateOptions options;
    options.solid = solid;
    const std::vector<Output> out = RoundTrip(inputs, options);
    ASSERT_EQ(out.size(), inputs.size());
    EXPECT_EQ(out[0].entry.method, 1);
    EXPECT_LT(out[0].entry.packedSize, inputs[0].data.size() / 3);
    EXPECT_LT(out[1].entry.packedSize, inputs[1].data.size() / 5);
    EXPECT_EQ(out[2].entry.method, 0);  // incompressible: stored is smaller
    // 106000 bytes have to fit in fewer than 302, which takes long matches throughout.
    EXPECT_LT(out[3].entry.packedSize, runs.size() / 350);
    // The random start cannot shrink, which leaves under 30000 bytes for the 900000 copied ones.
    EXPECT_LT(out[5].entry.packedSize, kAceWindowSize + 200000 + 30000u);  // the far copies cost little
    // Solid mode shows as bit 15 of the entry's flags.
    EXPECT_EQ(out[0].entry.flags, solid ? 0x8001 : 0x0001);
  }
}

// Every level parses differently (depth, nice length, passes), and every
// one must decode exactly; the best level beats the fastest.
TEST(AceRoundTrip, EveryLevelDecodesExactly) {
  Bytes mixed = Text(30000, 21);
  const Bytes noise = Random(20000, 22);
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  mixed.insert(mixed.end(), mixed.begin() + 1000, mixed.begin() + 40000);  // an old copy, partly random
  const std::vector<Input> inputs = {
      {"text.txt", Text(60000, 20)},
      {"records.bin", Records(3000)},
      {"mixed.bin", mixed},
      {"runs.bin", Bytes(30000, 'r')},
      {"one", {'1'}},
  };
  // Only the two ends are compared by total packed size; the levels between are held to exact
  // decoding alone.
  uint64_t fastest = 0, best = 0;
  for (int level = kAceLevelFastest; level <= kAceLevelBest; ++level) {
    SCOPED_TRACE(level);
    AceCreateOptions options;
    options.encoder = AceEncoderSettings::ForLevel(level);
    const std::vector<Output> out = RoundTrip(inputs, options);
    uint64_t packed = 0;
    for (const Output& o : out) packed += o.entry.packedSize;
    if (level == kAceLevelFastest) fastest = packed;
    if (level == kAceLevelBest) best = packed;
  }
  EXPECT_LT(best, fastest);
}

TEST(AceRoundTrip, SolidEntryCopiesFromAnEarlierStoredEntry) {
  // Random data offers nothing to match within itself, so a small second entry can only come from
  // copying the first. This shows that stored bytes enter the window on both the packing and the
  // decoding side.
  const Bytes data = Random(300000, 11);
  const std::vector<Input> inputs = {{"first.bin", data, false, true}, {"again.bin", data}};
  AceCreateOptions solid;
  const std::vector<Output> out = RoundTrip(inputs, solid);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].entry.method, 0);
  EXPECT_EQ(out[1].entry.method, 1);
  // With at most 259 bytes to a match, 300000 bytes need at least 1159 matches, which leaves under
  // 14 bits for each.
  EXPECT_LT(out[1].entry.packedSize, 2000u);

  // Without solid mode the second copy cannot refer to the first.
  AceCreateOptions separate;
  separate.solid = false;
  const std::vector<Output> apart = RoundTrip(inputs, separate);
  ASSERT_EQ(apart.size(), 2u);
  // Packed size equal to data size: the entry fell back to being stored.
  EXPECT_EQ(apart[1].entry.packedSize, data.size());
}

TEST(AceRoundTrip, EmptyEntriesAndFolders) {
  // The text at the end shows that entries without data leave the decoder fit for the next one.
  const std::vector<Input> inputs = {
      {"folder", {}, true}, {"folder\\empty.txt", {}}, {"folder\\sub", {}, true}, {"after.txt", Text(5000, 4)}};
  const std::vector<Output> out = RoundTrip(inputs, AceCreateOptions());
  ASSERT_EQ(out.size(), 4u);
  EXPECT_TRUE(out[0].entry.IsFolder());
  // The options are solid by default, yet a folder does not carry bit 15.
  EXPECT_EQ(out[0].entry.flags, 0x0001);
  EXPECT_EQ(out[0].entry.packedSize, 0u);
  EXPECT_FALSE(out[1].entry.IsFolder());
  // The CRC register's starting value, untouched because there are no bytes and no final
  // inversion.
  EXPECT_EQ(out[1].entry.dataCrc, 0xFFFFFFFFu);
}

TEST(AceRoundTrip, StoreOptionStoresEverything) {
  AceCreateOptions options;
  options.store = true;
  // The same text twice: in solid mode the second would pack to very little, so method 0 shows
  // that the option overrides the size comparison.
  const std::vector<Output> out = RoundTrip({{"a.txt", Text(50000, 6)}, {"b.txt", Text(50000, 6)}}, options);
  for (const Output& o : out) EXPECT_EQ(o.entry.method, 0);
}

// A window that had to settle for less memory than the dictionary needs is
// the machine's shortage, not a fault of the archive, and says so.
TEST(AceRoundTrip, AShortWindowIsOutOfMemoryNotATooLargeDictionary) {
  // Built by hand and not through RoundTrip, which expects the walk to succeed.
  Bytes archive;
  AceArchiveWriter writer;
  writer.OpenMemory(&archive, AceCreateOptions());
  std::string error;
  const Bytes data = Text(20000, 7);
  ASSERT_TRUE(writer.AddFile("a.txt", data.data(), data.size(), false, &error)) << error;
  ASSERT_TRUE(writer.Close(&error));
  AceReader reader;
  // Limits the window to 2^15 bytes. The 20000 bytes of data would fit in that, so the refusal
  // goes by the dictionary size the entry declares and not by its length.
  SetAceWindowBitsLimit(reader, 15);
  std::string problem;
  const bool ok = WalkAceArchive(
      reader, archive.data(), static_cast<uint32_t>(archive.size()), AceWalkDecode::kHold,
      [&](const AceWalkEntry&, const AceEntryBytes&, const std::string& p) { problem = p; }, &error);
  EXPECT_FALSE(ok);
  EXPECT_EQ(problem, "out of memory: no window for its 2^20-byte dictionary");
}

}  // namespace
