// Power cuts: an install, and the way back, cut off right after a sync or a
// rename, with everything that was not on the disk yet lost (DiskModel).
// Whatever the cut, the next run ends with the game patched, the way back
// then gives the game as it was, byte for byte, and an install that had
// said it was done is patched without another run.
//
// The test command cuts at a spread of points; TH2_POWER_CUTS=all cuts at
// every one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "disk_model.h"
#include "engine/restore.h"
#include "engine/verify.h"
#include "install_fixture.h"
#include "pack/pack_compressor.h"
#include "test_support.h"

using namespace testing_support;

namespace {

const char kEmptyRegistry[] = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n";

// Every point when TH2_POWER_CUTS=all; else the first and the last few
// (about "done") and an even spread between them.
std::vector<int> CutPoints(int total, int spread) {
  const char* all = std::getenv("TH2_POWER_CUTS");
  std::vector<int> points;
  if (all && std::string(all) == "all") {
    for (int at = 0; at <= total; ++at) points.push_back(at);
    return points;
  }
  for (int i = 0; i < spread; ++i) points.push_back(total * i / spread);
  for (int at = total - 3; at <= total; ++at)
    if (at > points.back()) points.push_back(at);
  return points;
}

// The pack's entries stored as they are: compressing them is no part of
// what a power cut tests, and the sweep stays quick.
void StoreOnly(PackJob* job) {
  job->compressed = false;
  job->storedLength = job->length;
}

class PowerCut : public Install {
 protected:
  void SetUp() override {
    Install::SetUp();
    original = SnapshotTree(Native(game));
    threads = 1;
    configure = [](InstallSession& s) { s.pack.SetCompressFunction(StoreOnly); };
  }

  // The older installation again, and a registry without the game.
  void Fresh() {
    std::filesystem::remove_all(Native(game));
    ASSERT_TRUE(demo::MakeOlderInstallation(Native(game)));
    WriteFile(prefix + "/system.reg", kEmptyRegistry);
  }

  std::vector<std::string> Roots() const { return {Native(game), prefix}; }

  Payload Given() const {
    Payload given;
    given.data = payload.data();
    given.size = static_cast<uint32_t>(payload.size());
    given.checksum = checksum;
    return given;
  }

  void ExpectPatched(const std::string& when) {
    VerifyReport verify;
    EXPECT_TRUE(VerifyGame(game.c_str(), Given(), &verify, nullptr))
        << when << ": " << verify.failure << (verify.problems.empty() ? "" : verify.problems.front());
    EXPECT_FALSE(verify.unfinishedInstall) << when;
  }

  // The way back: the game as it was, and no folder in the registry.
  void ExpectRestored(const std::string& when, bool mustRestore) {
    RestoreReport restore;
    const bool restored = RestoreGame(game.c_str(), &restore, nullptr);
    EXPECT_TRUE(restored || !mustRestore) << when << ": " << restore.failure;
    EXPECT_TRUE(restore.undo.complete) << when << ": " << (restore.undo.left.empty() ? "" : restore.undo.left.front());
    EXPECT_EQ(TreeDifferences(original, SnapshotTree(Native(game))), "") << when;
    char value[300] = {};
    EXPECT_FALSE(platform::RegistryReadString(kGameRegistryKey, kFolderValue, value, sizeof value))
        << when << ": the registry still names " << value;
  }

  TreeSnapshot original;
};

// Two ways on from each cut of an install: the next install, then the way
// back; or the way back at once.
TEST_F(PowerCut, AnInstallCutOffEndsPatchedOrAsItWas) {
  int total = 0;
  {
    DiskModel disk(Roots());
    ASSERT_TRUE(Run().InstallDone) << report.reason;
    total = disk.Points();
  }
  ASSERT_GT(total, 60) << "the install synced and renamed too little to be watched";
  for (int cut : CutPoints(total, 10)) {
    const std::string when = "cut after " + std::to_string(cut) + " of " + std::to_string(total);
    Fresh();
    DiskModel disk(Roots());
    disk.CutAfter(cut);
    const bool done = Run().InstallDone;
    disk.Stop();
    ASSERT_TRUE(done) << when << ": " << report.reason;

    disk.Rebuild();
    if (cut == total) ExpectPatched(when + ", after done, without another run");
    NewSession();
    EXPECT_TRUE(Run().InstallDone) << when << ": the next install: " << report.reason;
    ExpectPatched(when + ", then the next install");
    ExpectRestored(when + ", then the next install and the way back", true);

    disk.Rebuild();
    ExpectRestored(when + ", then the way back", cut == total);
    if (HasFailure()) break;  // one cut is enough to read
  }
}

// An undo cut off half-way is finished by the next one.
TEST_F(PowerCut, AWayBackCutOffIsFinishedByTheNextOne) {
  ASSERT_TRUE(Run().InstallDone) << report.reason;
  int total = 0;
  {
    DiskModel disk(Roots());
    RestoreReport restore;
    ASSERT_TRUE(RestoreGame(game.c_str(), &restore, nullptr)) << restore.failure;
    total = disk.Points();
  }
  ASSERT_GT(total, 10) << "the way back synced and renamed too little to be watched";
  for (int cut : CutPoints(total, 8)) {
    const std::string when = "cut after " + std::to_string(cut) + " of " + std::to_string(total);
    Fresh();
    NewSession();
    ASSERT_TRUE(Run().InstallDone) << when << ": " << report.reason;
    DiskModel disk(Roots());
    disk.CutAfter(cut);
    RestoreReport restore;
    RestoreGame(game.c_str(), &restore, nullptr);
    disk.Stop();
    disk.Rebuild();
    ExpectRestored(when + ", then the way back again", false);
    if (HasFailure()) break;
  }
}

}  // namespace
