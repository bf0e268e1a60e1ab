// The real decoder against the plain one over archives from the archiver,
// whole and damaged: they must agree on every byte and every error.
#include "ace_differential.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ace_fixture.h"
#include "ace_found_inputs.h"
#include "archive/ace_encoder.h"
#include "archive/ace_window.h"
#include "archive/ace_writer.h"
#include "archiver_samples.h"
#include "fuzz/ace_decoder_diff_input.h"
#include "fuzz/ace_header_repair.h"

using namespace ace_fixture;

namespace {

using archiver_samples::Bytes;
using archiver_samples::Random;
using archiver_samples::RandomWithCopies;
using archiver_samples::Text;

// Short periods (1 to 7 bytes behind) and records that repeat with drift.
Bytes Periodic(size_t size) {
  Bytes out;
  for (size_t k = 0; out.size() < size; ++k) {
    const size_t period = 1 + k % 7;
    for (size_t i = 0; i < 40 + k % 50; ++i) out.push_back(static_cast<unsigned char>('a' + i % period));
    for (int i = 0; i < 24; ++i) out.push_back(static_cast<unsigned char>(k * 7 + static_cast<size_t>(i) / 4));
  }
  out.resize(size);
  return out;
}

Bytes Archive(const std::vector<Bytes>& files, bool solid, int storeEvery = 0) {
  Bytes archive;
  AceArchiveWriter writer;
  AceCreateOptions options;
  options.solid = solid;
  writer.OpenMemory(&archive, options);
  std::string error;
  for (size_t k = 0; k < files.size(); ++k) {
    const bool store = storeEvery != 0 && k % static_cast<size_t>(storeEvery) == 0;
    EXPECT_TRUE(writer.AddFile("f" + std::to_string(k), files[k].data(), files[k].size(), store, &error)) << error;
  }
  EXPECT_TRUE(writer.Close(&error));
  return archive;
}

struct Sample {
  const char* what;
  Bytes archive;
};

std::vector<Sample> Samples() {
  return {
      {"text, solid", Archive({Text(50000, 1), Text(3000, 2), Text(70000, 3)}, true)},
      {"periodic, stored between", Archive({Periodic(40000), Periodic(9000), Text(20000, 4)}, true, 2)},
      {"not solid", Archive({Text(30000, 5), Periodic(30000), Random(2000, 6)}, false)},
      {"beyond one window", Archive({RandomWithCopies((1u << 20) + 300000, 7)}, true)},
  };
}

void ExpectAgree(const Bytes& archive, const WalkBounds& bounds, const std::string& what) {
  const std::string difference = CompareDecoders(archive.data(), archive.size(), bounds);
  EXPECT_EQ(difference, "") << what;
}

TEST(AceDifferential, WholeArchivesAtSeveralChunkSizes) {
  for (const Sample& s : Samples())
    for (uint32_t chunk : {2048u, 260u, 300u, 8192u, 65536u}) {
      WalkBounds bounds;
      bounds.chunk = chunk;
      ExpectAgree(s.archive, bounds, std::string(s.what) + ", chunk " + std::to_string(chunk));
    }
}

// Small windows wrap often; dictionaries larger than the window stop at once.
TEST(AceDifferential, SmallWindows) {
  const Bytes archive = Archive({Text(40000, 8), Periodic(30000)}, true);
  for (int bits : {10, 12, 15}) {
    WalkBounds bounds;
    bounds.windowBits = bits;
    ExpectAgree(archive, bounds, "window bits " + std::to_string(bits));
  }
}

// Cut short at many points (the packed bytes end early), and single bytes
// flipped with the header CRCs mended, so that damage reaches the codes.
TEST(AceDifferential, CutAndFlippedArchives) {
  // Every sample, the large one too: a damaged decode stops after 64 chunks
  // of an entry.
  for (const Sample& s : Samples()) {
    WalkBounds bounds;
    bounds.chunks = 64;
    for (size_t cut = 0; cut < s.archive.size(); cut += 1 + s.archive.size() / 97) {
      Bytes cutShort(s.archive.begin(), s.archive.begin() + static_cast<std::ptrdiff_t>(cut));
      ExpectAgree(cutShort, bounds, std::string(s.what) + ", cut at " + std::to_string(cut));
    }
    std::mt19937 rng(11);
    for (int k = 0; k < 150; ++k) {
      Bytes flipped = s.archive;
      const size_t at = rng() % flipped.size();
      flipped[at] ^= static_cast<unsigned char>(1 + rng() % 255);
      fuzz_support::RepairHeaderCrcs(flipped);
      ExpectAgree(flipped, bounds, std::string(s.what) + ", byte " + std::to_string(at) + " changed");
    }
  }
}

// What the fuzz targets found, judged as the differential target judged it
// then. One that hangs again keeps this test from ending.
TEST(AceDifferential, InputsTheFuzzTargetsFound) {
  for (const FoundInput& found : FoundInputs()) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(found.bytes.data());
    EXPECT_EQ(fuzz_support::CompareDecodersOnFuzzInput(bytes, found.bytes.size()), "") << found.name;
  }
}

// An entry whose packed bytes go on after a continuation header that does
// not read back: the first refill past the first piece fails, and both
// decoders must stop at the same symbol of the same chunk. Random bytes give
// long runs of literals across the refill, text gives matches across it.
TEST(AceDifferential, AFailedContinuationStopsAtTheSameSymbol) {
  for (const Bytes& data : {Random(30000, 12), Text(60000, 13)}) {
    std::vector<unsigned char> packed;
    AceEncoder encoder;
    ASSERT_TRUE(encoder.EncodeEntry(data.data(), data.size(), &packed));
    const std::string all(packed.begin(), packed.end());
    const std::string expected(data.begin(), data.end());
    ASSERT_GT(all.size(), 9000u);
    // Split where the first refill (at byte 4088 of the buffer, reading on
    // from byte 4096 of the packed bytes) runs into the second piece.
    for (size_t split : {4100u, 5000u, 6123u, 8183u}) {
      FileEntry first = Lz77("e", all.substr(0, split), expected);
      first.flags |= kAceFlagContinued;
      std::string second = Entry(Lz77("e", all.substr(split), expected));
      second[0] = static_cast<char>(second[0] ^ 1);  // its CRC no longer matches
      const std::string archive = MainHeader() + Entry(first) + second;
      for (uint32_t chunk : {2048u, 300u}) {
        WalkBounds bounds;
        bounds.chunk = chunk;
        const std::string difference =
            CompareDecoders(reinterpret_cast<const unsigned char*>(archive.data()), archive.size(), bounds);
        EXPECT_EQ(difference, "") << "split at " << split << ", chunk " << chunk;
      }
    }
  }
}

}  // namespace
