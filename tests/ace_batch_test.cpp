// Files encoded in jobs on several threads, as the archiver does for a tree,
// then written and read back through the real reader and decoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/ace_batch_encoder.h"
#include "archive/ace_walk.h"
#include "archive/ace_writer.h"
#include "archiver_samples.h"

namespace {

using archiver_samples::Bytes;
using archiver_samples::Random;
using archiver_samples::Text;

struct Written {
  Bytes archive;
  std::vector<uint32_t> packedSizes;
};

// Encodes the files in one batch, writes them as an archive and checks that
// every entry decodes to its bytes.
Written EncodeWriteAndRead(const std::vector<Bytes>& contents, bool solid, int threads,
                           size_t jobBytes = kAceJobBytes) {
  AceCreateOptions options;
  options.solid = solid;
  options.encoder = AceEncoderSettings::ForLevel(kAceLevelFastest);
  std::vector<AceBatchFile> files(contents.size());
  for (size_t k = 0; k < contents.size(); ++k) {
    files[k].data = contents[k].data();
    files[k].size = contents[k].size();
  }
  AceBatchEncoder(options.encoder, solid, threads, jobBytes).Encode(&files);
  Written written;
  AceArchiveWriter writer;
  writer.OpenMemory(&written.archive, options);
  std::string error;
  for (size_t k = 0; k < files.size(); ++k)
    EXPECT_TRUE(writer.AddEncodedFile("f" + std::to_string(k), files[k].data, files[k].size,
                                      files[k].encoded ? &files[k].packed : nullptr, &error))
        << error;
  EXPECT_TRUE(writer.Close(&error));
  size_t index = 0;
  EXPECT_TRUE(WalkAceArchive(
      written.archive.data(), static_cast<uint32_t>(written.archive.size()), AceWalkDecode::kHold,
      [&](const AceWalkEntry& e, const AceEntryBytes& data, const std::string& problem) {
        EXPECT_EQ(problem, "") << e.name;
        ASSERT_LT(index, contents.size());
        EXPECT_TRUE(Bytes(data.begin(), data.end()) == contents[index]) << e.name << ": decoded bytes differ";
        written.packedSizes.push_back(e.packedSize);
        ++index;
      },
      &error))
      << error;
  EXPECT_EQ(index, contents.size());
  return written;
}

TEST(AceBatch, TheArchiveIsTheSameForAnyNumberOfThreads) {
  // Three small jobs, the later ones copying from the jobs before them.
  const size_t jobBytes = size_t{32} << 10;
  const Bytes noise = Random(20000, 2);
  const Bytes text = Text(24000, 1);
  const std::vector<Bytes> contents = {noise,
                                       text,
                                       Text(14000, 3),
                                       Bytes(text.begin(), text.begin() + 6250),
                                       Bytes(noise.begin() + 5, noise.end()),
                                       Text(8000, 4)};
  for (bool solid : {true, false}) {
    SCOPED_TRACE(solid);
    const Written one = EncodeWriteAndRead(contents, solid, 1, jobBytes);
    for (int threads : {2, 5}) {
      const Written more = EncodeWriteAndRead(contents, solid, threads, jobBytes);
      EXPECT_TRUE(more.archive == one.archive) << threads << " threads";
    }
  }
}

TEST(AceBatch, AJobStartsWithTheWindowBeforeIt) {
  // The first job ends with `copied`; the second job's only file repeats it.
  const Bytes copied = Text(200000, 5);
  const std::vector<Bytes> contents = {Random(kAceJobBytes - copied.size() + 1000, 6), copied, copied};
  const Written solid = EncodeWriteAndRead(contents, true, 2);
  ASSERT_EQ(solid.packedSizes.size(), 3u);
  EXPECT_LT(solid.packedSizes[2], copied.size() / 100);
  // Each entry on its own: the copy is encoded afresh.
  const Written apart = EncodeWriteAndRead(contents, false, 2);
  ASSERT_EQ(apart.packedSizes.size(), 3u);
  EXPECT_GT(apart.packedSizes[2], copied.size() / 10);
}

// The jobs at once keep the files in hand, their packed bytes and the
// encoders within the budget, fewer as the files grow, never more than the
// threads and never none.
TEST(AceBatch, JobsAtOnceKeepWithinTheBudget) {
  for (int threads : {1, 2, 4, 8, 64}) {
    int before = threads;
    for (size_t mib = 0; mib <= 160; mib += 4) {
      const size_t bytes = mib << 20;
      const int jobs = AceJobsAtOnce(threads, bytes);
      EXPECT_GE(jobs, 1) << threads << " threads, " << mib << " MiB";
      EXPECT_LE(jobs, threads) << threads << " threads, " << mib << " MiB";
      EXPECT_LE(jobs, before) << threads << " threads, " << mib << " MiB";
      if (jobs > 1) {
        EXPECT_LE(2 * bytes + jobs * kAceEncoderBytes, kAceEncodeBudget) << threads << " threads, " << mib;
      }
      // One more job would not have fitted, unless the threads ran out.
      if (jobs < threads && 2 * bytes < kAceEncodeBudget) {
        EXPECT_GT(2 * bytes + (jobs + 1) * kAceEncoderBytes, kAceEncodeBudget) << threads << " threads, " << mib;
      }
      before = jobs;
    }
  }
}

}  // namespace
