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

#include "engine/pack_threads.h"
#include "engine/progress.h"
#include "install_fixture.h"
#include "pack/pack_reader.h"
#include "platform/exit_codes.h"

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
void RecordPump(const InstallSession& session) {
  gPumps.push_back(
      Pump{session.progress.StageProgress[1], session.pack.EntriesWritten(), session.pack.EntriesAccepted()});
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
    configure = [this](InstallSession& s) {
      s.progress.show = [this, &s](float) { pump(s); };
      if (compress) s.pack.SetCompressFunction(compress);
    };
  }
  void TearDown() override {
    platform::SetTickSource(nullptr);
    ClearInterruptRequest();
    std::signal(SIGINT, SIG_DFL);
    Install::TearDown();
  }

  // A fresh older installation for each run.
  void FreshGame(const std::string& name) {
    game = scratch.path() + "\\" + name;
    ASSERT_TRUE(demo::MakeOlderInstallation(Native(game)));
    gPumps.clear();
  }

  std::function<void(const InstallSession&)> pump = RecordPump;  // each time the session shows its progress
  PackCompressFunction compress = nullptr;                       // the sessions' pack compression, when set
};

TEST_F(ThreadedInstall, ThePackIsByteIdenticalForOneTwoAndEightThreads) {
  std::string first;
  for (unsigned threads : {1u, 2u, 8u}) {
    FreshGame("game" + std::to_string(threads));
    this->threads = threads;
    Run();
    ASSERT_TRUE(report.InstallDone) << threads << " threads";
    EXPECT_FALSE(report.InstallFailed);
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
  threads = 1;
  Run();
  ASSERT_TRUE(report.InstallDone);
  std::map<uint32_t, float> mostShownWith;  // entries written -> the most shown with them
  for (const Pump& p : gPumps) {
    float& most = mostShownWith[p.written];
    if (p.fraction > most) most = p.fraction;
  }
  const float last = gPumps.back().fraction;

  FreshGame("eight");
  threads = 8;
  compress = SlowCompress;
  Run();
  ASSERT_TRUE(report.InstallDone);
  float previous = 0.0f;
  bool heldBack = false;
  for (const Pump& p : gPumps) {
    EXPECT_GE(p.fraction, previous) << "the bar went back";
    previous = p.fraction;
    auto allowed = mostShownWith.find(p.written);
    ASSERT_NE(allowed, mostShownWith.end()) << p.written;
    EXPECT_LE(p.fraction, allowed->second) << "shown ahead of the pack at " << p.written << " entries written";
    heldBack = heldBack || p.written < p.accepted;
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
  threads = 1;
  Run();
  ASSERT_TRUE(report.InstallDone);
  const std::size_t reports = gPumps.size();
  ASSERT_GT(reports, 20u);

  threads = 8;
  compress = SlowCompress;
  InstallInterruptHandler();
  for (std::size_t at : {std::size_t{2}, reports / 4, reports / 2, reports - 1}) {
    FreshGame("stop" + std::to_string(at));
    ClearInterruptRequest();
    gInterruptAtPump = at;
    Run();
    EXPECT_TRUE(report.InstallFailed) << "Ctrl-C at pump " << at;
    EXPECT_FALSE(report.InstallDone) << at;
    EXPECT_TRUE(report.interrupted) << at;
    EXPECT_EQ(InstallExitCode(report), kExitInterrupted) << at;
    EXPECT_FALSE(session->pack.IsOpen()) << at;
    // Undone whole: no pack, no payload file, no markers.
    EXPECT_TRUE(report.undo.complete) << at;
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
void InterruptInFinish(const InstallSession& session) {
  RecordPump(session);
  if (session.pack.EntriesAccepted() == 2 && !InterruptRequested()) {
    std::raise(SIGINT);
    gHeld = false;
  }
}

TEST_F(ThreadedInstall, CtrlCWhileThePackWaitsForItsThreadsStopsTheInstall) {
  UsePayload(StoredArchive({"addon\\a.txt", "readme13.txt", "addon\\b.txt"}));
  FreshGame("held");
  threads = 2;
  compress = HeldCompress;
  gHeld = true;
  pump = InterruptInFinish;
  InstallInterruptHandler();
  Run();
  gHeld = false;
  EXPECT_TRUE(report.InstallFailed);
  EXPECT_TRUE(report.interrupted);
  EXPECT_EQ(InstallExitCode(report), kExitInterrupted);
  EXPECT_FALSE(session->pack.IsOpen());
  EXPECT_EQ(session->pack.EntriesWritten(), 0u) << "the pack gave up on its waiting entries";
  EXPECT_TRUE(report.undo.complete);
  EXPECT_FALSE(FileExists(G("readme13.txt"))) << "written by the walk, then undone";
  EXPECT_FALSE(FileExists(G("patch13.pak")));
  EXPECT_FALSE(HasMarkers());
}

}  // namespace
