// The install with the pack compressed on threads: the same pack for any
// count, a bar that never runs ahead of what the pack has written, and a
// Ctrl-C that stops it at any moment.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/exit_codes.h"
#include "engine/pack_threads.h"
#include "engine/progress.h"
#include "install_fixture.h"
#include "pack/pack_reader.h"

namespace {

using testing_support::FileExists;
using testing_support::ReadFile;

// Every progress report repaints: the clock moves a second per look.
uint32_t gTick = 0;
uint32_t SecondPerLook() { return gTick += 1000; }

struct Pump {
  float fraction;
  uint32_t written;
  uint32_t accepted;
};
std::vector<Pump> gPumps;
std::size_t gInterruptAtPump = 0;  // 0: never
void RecordPump() {
  gPumps.push_back(Pump{Installer.StageProgress[1], Pack.EntriesWritten(), Pack.EntriesAccepted()});
  if (gPumps.size() == gInterruptAtPump) std::raise(SIGINT);
}

// Compression slow enough that the walk runs ahead and Finish waits.
void SlowCompress(PackJob* job) {
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  CompressPackJob(job);
}

class ThreadedInstall : public Install {
 protected:
  void SetUp() override {
    Install::SetUp();
    gTick = 0;
    gPumps.clear();
    gInterruptAtPump = 0;
    platform::SetTickSource(SecondPerLook);
    platform::SetPumpHook(RecordPump);
  }
  void TearDown() override {
    platform::SetPumpHook(nullptr);
    platform::SetTickSource(nullptr);
    Pack.SetCompressFunction(nullptr);
    SetInstallThreads(0);
    ClearInterruptRequest();
    std::signal(SIGINT, SIG_DFL);
    Install::TearDown();
  }

  // A fresh older installation for each run.
  void FreshGame(const std::string& name) {
    game = scratch.path() + "\\" + name;
    ASSERT_TRUE(demo::MakeOlderInstallation(Native(game)));
    SetFolder();
    gPumps.clear();
  }
};

TEST_F(ThreadedInstall, ThePackIsByteIdenticalForOneTwoAndEightThreads) {
  std::string first;
  for (unsigned threads : {1u, 2u, 8u}) {
    FreshGame("game" + std::to_string(threads));
    SetInstallThreads(threads);
    RunInstall();
    ASSERT_TRUE(Installer.InstallDone) << threads << " threads";
    EXPECT_FALSE(Installer.InstallFailed);
    const std::string pack = ReadFile(G("patch13.pak"));
    if (threads == 1) {
      PackReader reader(reinterpret_cast<const unsigned char*>(pack.data()), pack.size());
      ASSERT_TRUE(reader.Check()) << reader.Fault();
      ASSERT_GT(reader.Entries().size(), 100u);
      first = pack;
    } else {
      EXPECT_TRUE(pack == first) << threads << " threads make another pack";
    }
  }
}

// With one thread each report is written when it is shown; with threads a
// shown fraction never exceeds what one thread had shown with as many
// entries written.
TEST_F(ThreadedInstall, TheBarNeverRunsAheadOfThePack) {
  FreshGame("one");
  SetInstallThreads(1);
  RunInstall();
  ASSERT_TRUE(Installer.InstallDone);
  std::map<uint32_t, float> mostShownWith;  // entries written -> the most shown with them
  for (const Pump& p : gPumps) {
    float& most = mostShownWith[p.written];
    if (p.fraction > most) most = p.fraction;
  }
  const float last = gPumps.back().fraction;

  FreshGame("eight");
  SetInstallThreads(8);
  Pack.SetCompressFunction(SlowCompress);
  RunInstall();
  ASSERT_TRUE(Installer.InstallDone);
  float previous = 0.0f;
  bool heldBack = false;
  for (const Pump& p : gPumps) {
    EXPECT_GE(p.fraction, previous) << "the bar went back";
    previous = p.fraction;
    auto allowed = mostShownWith.find(p.written);
    ASSERT_NE(allowed, mostShownWith.end()) << p.written;
    EXPECT_LE(p.fraction, allowed->second) << "shown ahead of the pack at " << p.written << " entries written";
    heldBack = heldBack || p.written < Pack.EntriesAccepted();
  }
  EXPECT_TRUE(heldBack) << "the pack never fell behind: nothing was tested";
  EXPECT_FLOAT_EQ(gPumps.back().fraction, last);
}

// A Ctrl-C early, in the middle, and late in the walk, with the pack's
// threads behind it: the install stops, closes the pack and undoes itself.
TEST_F(ThreadedInstall, CtrlCAtAnyMomentStopsTheInstall) {
  // One thread pumps once per report; threads add pumps while they wait, so
  // the walk of any run pumps at least as often.
  FreshGame("count");
  SetInstallThreads(1);
  RunInstall();
  ASSERT_TRUE(Installer.InstallDone);
  const std::size_t reports = gPumps.size();
  ASSERT_GT(reports, 20u);

  SetInstallThreads(8);
  Pack.SetCompressFunction(SlowCompress);
  InstallInterruptHandler();
  for (std::size_t at : {std::size_t{2}, reports / 4, reports / 2, reports - 1}) {
    FreshGame("stop" + std::to_string(at));
    ClearInterruptRequest();
    gInterruptAtPump = at;
    RunInstall();
    EXPECT_TRUE(Installer.InstallFailed) << "Ctrl-C at pump " << at;
    EXPECT_FALSE(Installer.InstallDone) << at;
    EXPECT_TRUE(LastInstall.interrupted) << at;
    EXPECT_EQ(InstallExitCode(), kExitInterrupted) << at;
    EXPECT_FALSE(Pack.IsOpen()) << at;
    // Undone whole: no pack, no payload file, no markers.
    EXPECT_TRUE(LastInstall.undo.complete) << at;
    EXPECT_FALSE(FileExists(G("patch13.pak"))) << at;
    EXPECT_FALSE(FileExists(G("readme13.txt"))) << at;
    EXPECT_FALSE(HasMarkers()) << at;
  }
}

// Workers that compress only once the test lets them.
std::atomic<bool> gHeld{false};
void HeldCompress(PackJob* job) {
  while (gHeld) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  CompressPackJob(job);
}

// The pack's last entries still compressing when the walk is over: the
// first pump that sees both accepted comes from the wait in Finish.
void InterruptInFinish() {
  RecordPump();
  if (Pack.EntriesAccepted() == 2 && !InterruptRequested()) {
    std::raise(SIGINT);
    gHeld = false;
  }
}

TEST_F(ThreadedInstall, CtrlCWhileThePackWaitsForItsThreadsStopsTheInstall) {
  UsePayload(StoredArchive({"addon\\a.txt", "readme13.txt", "addon\\b.txt"}));
  FreshGame("held");
  SetInstallThreads(2);
  Pack.SetCompressFunction(HeldCompress);
  gHeld = true;
  platform::SetPumpHook(InterruptInFinish);
  InstallInterruptHandler();
  RunInstall();
  gHeld = false;
  EXPECT_TRUE(Installer.InstallFailed);
  EXPECT_TRUE(LastInstall.interrupted);
  EXPECT_EQ(InstallExitCode(), kExitInterrupted);
  EXPECT_FALSE(Pack.IsOpen());
  EXPECT_EQ(Pack.EntriesWritten(), 0u) << "the pack gave up on its waiting entries";
  EXPECT_TRUE(LastInstall.undo.complete);
  EXPECT_FALSE(FileExists(G("readme13.txt"))) << "written by the walk, then undone";
  EXPECT_FALSE(FileExists(G("patch13.pak")));
  EXPECT_FALSE(HasMarkers());
}

}  // namespace
