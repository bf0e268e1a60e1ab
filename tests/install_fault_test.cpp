// The fault table of the install: whatever goes wrong, and wherever it goes
// wrong, the game folder ends up exactly as it was (names, sizes, contents),
// with the flags and the text the window would show. A killed install is
// undone by the next run, which then installs cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "archive/ace_writer.h"
#include "engine/install_checks.h"
#include "install_fixture.h"
#include "journal/backup_folder.h"
#include "payload/payload_plan.h"
#include "test_support.h"
#include "texts/status_texts.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace testing_support;

namespace {

// What the file-operation hook does when its count reaches `at`.
enum class Act { kNothing, kFail, kSignal, kKill };
struct Hook {
  int count = 0;
  int at = 0;
  Act act = Act::kNothing;
  int signal = 0;
  platform::FileOp failOp = platform::FileOp::kOpen;
  std::string failPath;   // fail every such operation on this path (relative to the game folder), when set
  bool failOnce = false;  // only the first of them
};
Hook gHook;

// The install names every path in full: `path` is the game folder's `relative`.
bool IsGamePath(const char* path, const std::string& relative) {
  const std::string full = path;
  return full.size() > relative.size() && full.compare(full.size() - relative.size(), relative.size(), relative) == 0 &&
         full[full.size() - relative.size() - 1] == '\\';
}

bool OnFileOp(platform::FileOp op, const char* path) {
  if (!gHook.failPath.empty() && op == gHook.failOp && IsGamePath(path, gHook.failPath)) {
    if (gHook.failOnce) gHook.failPath.clear();
    if (gHook.act != Act::kKill) return true;
#ifndef _WIN32
    kill(getpid(), SIGKILL);
#endif
  }
  if (++gHook.count != gHook.at) return false;
  switch (gHook.act) {
    case Act::kNothing:
      return false;
    case Act::kFail:
      return true;
    case Act::kSignal:
      std::raise(gHook.signal);
      return false;
    case Act::kKill:
#ifndef _WIN32
      kill(getpid(), SIGKILL);
#endif
      return false;
  }
  return false;
}

// The pack writer's own output falling short, after `gBudget` bytes.
std::size_t gBudget = 0;
std::size_t ShortOutput(const void* bytes, std::size_t count, std::FILE* file) {
  if (count > gBudget) return std::fwrite(bytes, 1, gBudget, file);
  gBudget -= count;
  return std::fwrite(bytes, 1, count, file);
}

uint64_t gFreeBytes = 0;
bool FakeFreeSpace(const char*, uint64_t* bytes) {
  *bytes = gFreeBytes;
  return true;
}

// A clean install's count of file operations and of bytes written.
struct Costs {
  int operations = 0;
  int64_t bytes = 0;
};

// The set-aside folders carry the minute of the install; the journal names
// the registry value of whichever install ran before it.
TreeSnapshot Normalised(TreeSnapshot tree) {
  static const std::regex suffix("_\\d{4}-\\d{2}-\\d{2}_\\d{4}");
  TreeSnapshot out;
  for (auto& [path, entry] : tree) {
    bool journal =
        path.rfind("patch13.undo/", 0) == 0 && path.size() > 8 && path.compare(path.size() - 8, 8, "/journal") == 0;
    out[std::regex_replace(path, suffix, "_<time>")] = journal ? "journal" : entry;
  }
  return out;
}

class FaultTable : public Install {
 public:
  // The table's cases arrange the folder through these.
  using Install::checksum;
  using Install::G;
  using Install::payload;
  using Install::UsePayload;

 protected:
  void TearDown() override {
    platform::SetFileFault(nullptr);
    platform::SetWriteBudget(-1);
    platform::SetFreeSpaceSource(nullptr);
    ClearInterruptRequest();
    for (int signal : {SIGINT, SIGTERM}) std::signal(signal, SIG_DFL);
#ifdef SIGHUP
    std::signal(SIGHUP, SIG_DFL);
#endif
    Install::TearDown();
  }

 public:
  void NewGame(const std::string& name) {
    game = scratch.path() + "\\" + name;
    ASSERT_TRUE(demo::MakeOlderInstallation(Native(game)));
  }

  void Arm(Act act, int at, int signal = 0) {
    gHook = Hook{};
    gHook.act = act;
    gHook.at = at;
    gHook.signal = signal;
    platform::SetFileFault(OnFileOp);
  }

  void FailEvery(platform::FileOp op, const std::string& path, bool once = false) {
    gHook = Hook{};
    gHook.failOp = op;
    gHook.failPath = path;
    gHook.failOnce = once;
    platform::SetFileFault(OnFileOp);
  }

  // Measured once on a game folder of its own.
  const Costs& CleanInstall() {
    static Costs costs;
    if (costs.operations) return costs;
    const std::string kept = game;
    NewGame("measure");
    Arm(Act::kNothing, 0);
    const int64_t budget = int64_t{1} << 40;
    platform::SetWriteBudget(budget);
    Run();
    EXPECT_TRUE(report.InstallDone) << report.reason;
    costs.operations = gHook.count;
    costs.bytes = budget - platform::WriteBudget();
    platform::SetWriteBudget(-1);
    platform::SetFileFault(nullptr);
    game = kept;
    return costs;
  }

  // What a clean install of the same older installation leaves.
  TreeSnapshot CleanState() {
    const std::string kept = game;
    NewGame("reference");
    Run();
    EXPECT_TRUE(report.InstallDone) << report.reason;
    TreeSnapshot state = Normalised(SnapshotTree(game));
    game = kept;
    return state;
  }

  // A game folder whose path is one character too long for the payload.
  void NewGameWithTooLongAPath() {
    PayloadPlan plan;
    ASSERT_TRUE(PlanPayload(DemoPayload().data(), static_cast<uint32_t>(DemoPayload().size()), nullptr, &plan));
    const InstallPaths paths = LongestInstallPaths(plan, GameJournalSetup(game));
    std::size_t gameLimit = std::min(platform::kMaxPathLength, kGamePathLimit);
    // The joined path of one of them then runs one over.
    std::size_t wanted = std::min(gameLimit - paths.gameName.length, platform::kMaxPathLength - paths.ownName.length);
    std::string name;
    while (scratch.path().size() + 1 + name.size() < wanted) {
      if (!name.empty()) name += "\\";
      name += std::string(std::min<std::size_t>(100, wanted - scratch.path().size() - 1 - name.size()), 'd');
    }
    NewGame(name);
    ASSERT_EQ(game.size(), wanted);
  }

  std::string RegisteredFolder() const {
    char value[276] = {};
    return platform::RegistryReadString(kGameRegistryKey, kFolderValue, value, sizeof value - 1) ? value : "(none)";
  }

  std::FILE* heldFile = nullptr;
};

struct Fault {
  const char* what;
  std::function<void(FaultTable&)> arrange;
  bool writeFailed;
  bool checksumFailed;
  bool interrupted;
  const char* words;   // in the reason or the extraction's fault; null: not looked at
  FailureCause cause;  // what the front ends name
};

TEST_F(FaultTable, EveryFailureLeavesTheFolderAsItWas) {
  const Costs costs = CleanInstall();
  ASSERT_GT(costs.operations, 100);
  auto at = [&costs](double fraction) { return 1 + static_cast<int>(fraction * (costs.operations - 1)); };
  auto full = [&costs](double fraction) { return static_cast<int64_t>(fraction * static_cast<double>(costs.bytes)); };

  std::vector<Fault> faults = {
      {"the pack file cannot be opened", [](FaultTable& t) { MakeDir(t.G("patch13.pak")); }, true, false, false,
       "cannot write patch13.pak", FailureCause::kCannotWrite},
      {"a file holds the backup folder's name", [](FaultTable& t) { WriteFile(t.G(kBackupFolder), "in the way"); },
       true, false, false, "backup folder", FailureCause::kCannotWrite},
      {"the payload checksum differs", [](FaultTable& t) { t.checksum ^= 1; }, false, true, false, nullptr,
       FailureCause::kDamagedPayload},
      {"an entry name leaves the game folder",
       [](FaultTable& t) {
         t.UsePayload(StoredArchive({"readme13.txt", "..\\escaped.txt", "after.txt"}));
       },
       false, false, false, "would leave the game folder", FailureCause::kRefusedName},
      {"an entry name enters the backup folder",
       [](FaultTable& t) {
         t.UsePayload(StoredArchive({"readme13.txt", "Patch13.Undo\\1\\journal"}));
       },
       false, false, false, "backup folder", FailureCause::kRefusedName},
      {"the payload is no archive", [](FaultTable& t) { t.UsePayload(std::vector<unsigned char>(5000, 'x')); }, false,
       false, false, "holds no archive", FailureCause::kDamagedPayload},
      {"a payload byte late in the archive is damaged",
       [](FaultTable& t) {
         std::vector<unsigned char> damaged = t.payload;
         damaged[damaged.size() - 200] ^= 0x40;
         t.UsePayload(damaged);
       },
       false, false, false, nullptr, FailureCause::kDamagedPayload},
      {"not enough free space",
       [](FaultTable&) {
         gFreeBytes = 100000;
         platform::SetFreeSpaceSource(FakeFreeSpace);
       },
       true, false, false, "not enough free space", FailureCause::kNoSpace},
      // The migration: a folder, then a retired file, cannot be renamed.
      {"the second folder cannot be set aside", [](FaultTable& t) { t.FailEvery(platform::FileOp::kRename, "saved"); },
       false, false, false, "cannot rename saved", FailureCause::kCannotWrite},
      {"the last retired file cannot be renamed",
       [](FaultTable& t) { t.FailEvery(platform::FileOp::kRename, "StratStarting.txt"); }, false, false, false,
       "StratStarting.txt", FailureCause::kCannotWrite},
      {"a mesh cannot be moved",
       [](FaultTable& t) { t.FailEvery(platform::FileOp::kRename, "data\\bindata\\Tank.MSH"); }, true, false, false,
       "Tank.MSH", FailureCause::kCannotWrite},
      {"a replaced file cannot be moved", [](FaultTable& t) { t.FailEvery(platform::FileOp::kRename, "thold.exe"); },
       true, false, false, "thold.exe", FailureCause::kCannotWrite},
      {"a folder stands where a payload file goes", [](FaultTable& t) { MakeDir(t.G("readme13.txt")); }, true, false,
       false, "a folder stands where the file readme13.txt goes", FailureCause::kCannotWrite},
      {"the pack writer's output falls short",
       [](FaultTable& t) {
         gBudget = 100000;
         t.configure = [](InstallSession& session) { session.pack.SetFileOutput(ShortOutput); };
       },
       true, false, false, nullptr, FailureCause::kCannotWrite},
      {"the finished pack cannot be renamed into place",
       [](FaultTable& t) { t.FailEvery(platform::FileOp::kRename, "patch13.pak.p13tmp"); }, true, false, false,
       "patch13.pak", FailureCause::kCannotWrite},
      // The undo's own sync of the folder works again.
      {"a folder's new names cannot be put on the disk",
       [](FaultTable& t) { t.FailEvery(platform::FileOp::kSync, "data\\shell", true); }, true, false, false,
       "the names in data\\shell", FailureCause::kCannotWrite},
      {"the game folder's path is too long", [](FaultTable& t) { t.NewGameWithTooLongAPath(); }, false, false, false,
       "path is too long", FailureCause::kPathTooLong},
      {"Ctrl-C before the install",
       [](FaultTable&) {
         InstallInterruptHandler();
         std::raise(SIGINT);
       },
       false, false, true, nullptr, FailureCause::kInterrupted},
  };
  // A full disk at points spread over the install, from the journal's first
  // line to the markers at the end: whichever write meets it, the journal's,
  // a file's or the pack's, the reason says so.
  for (double fraction : {0.0, 0.0005, 0.01, 0.2, 0.5, 0.8, 0.95, 0.9995})
    faults.push_back({"the disk fills up", [=](FaultTable&) { platform::SetWriteBudget(full(fraction)); }, true, false,
                      false, std::strerror(ENOSPC), FailureCause::kNoSpace});
  // Stop signals at points spread over the install.
  for (double fraction : {0.005, 0.05, 0.3, 0.6, 0.9, 0.999})
    faults.push_back({"Ctrl-C", [=](FaultTable& t) { t.Arm(Act::kSignal, at(fraction), SIGINT); }, false, false, true,
                      nullptr, FailureCause::kInterrupted});
  for (double fraction : {0.1, 0.7})
    faults.push_back({"SIGTERM", [=](FaultTable& t) { t.Arm(Act::kSignal, at(fraction), SIGTERM); }, false, false, true,
                      nullptr, FailureCause::kInterrupted});
#ifdef SIGHUP
  faults.push_back({"SIGHUP", [=](FaultTable& t) { t.Arm(Act::kSignal, at(0.4), SIGHUP); }, false, false, true, nullptr,
                    FailureCause::kInterrupted});
#endif
#ifdef _WIN32
  // Held open without delete sharing, as a running game holds its files.
  for (const char* held : {"thold.exe", "data\\bindata\\box.msh", "MPVehicles.txt"}) {
    faults.push_back({"a file held open by another program",
                      [=](FaultTable& t) {
                        t.heldFile = std::fopen(t.G(held).c_str(), "rb");
                        ASSERT_NE(t.heldFile, nullptr);
                      },
                      std::string(held) != "MPVehicles.txt", false, false, nullptr, FailureCause::kCannotWrite});
  }
#endif

  int k = 0;
  for (const Fault& fault : faults) {
    SCOPED_TRACE(std::string(fault.what) + " (case " + std::to_string(k) + ")");
    NewGame("game" + std::to_string(k++));
    UsePayload(DemoPayload());
    fault.arrange(*this);
    const TreeSnapshot before = SnapshotTree(game);
    const std::string registered = RegisteredFolder();
    gHook.count = 0;  // the snapshot's reads are not the install's
    Run();
    platform::SetFileFault(nullptr);
    platform::SetWriteBudget(-1);
    platform::SetFreeSpaceSource(nullptr);
    configure = nullptr;
    ClearInterruptRequest();
    if (heldFile) std::fclose(heldFile);
    heldFile = nullptr;

    EXPECT_TRUE(report.InstallFailed);
    EXPECT_FALSE(report.InstallDone);
    EXPECT_EQ(report.WriteFailed, fault.writeFailed);
    EXPECT_EQ(report.ChecksumFailed, fault.checksumFailed);
    EXPECT_EQ(report.interrupted, fault.interrupted);
    EXPECT_EQ(report.cause, fault.cause);
    const char* text = fault.checksumFailed ? kChecksumText : fault.writeFailed ? kWriteErrorText : kGenericFailureText;
    EXPECT_EQ(FailureText(report.ChecksumFailed, report.WriteFailed), text);
    if (fault.words) {
      std::string said = report.reason + " / " + (report.extraction.fault ? report.extraction.fault : "");
      EXPECT_NE(said.find(fault.words), std::string::npos) << said;
    }
    EXPECT_TRUE(report.undo.complete) << report.undo.left.front();
    EXPECT_TRUE(report.undo.kept.empty());
    EXPECT_EQ(TreeDifferences(before, SnapshotTree(game)), "");
    EXPECT_EQ(RegisteredFolder(), registered);
  }
}

#ifndef _WIN32
// Runs `child` in a forked copy of this process and gives its wait status.
int InChild(const std::function<void()>& child) {
  pid_t pid = fork();
  if (pid == 0) {
    child();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST_F(FaultTable, AKilledInstallIsUndoneByTheNextRunWhichInstallsCleanly) {
  const Costs costs = CleanInstall();
  const TreeSnapshot clean = CleanState();
  struct Point {
    int at;                // the operation to be killed at, or
    const char* openPath;  // the file whose opening is killed
  };
  std::vector<Point> points;
  for (double fraction : {0.0, 0.002, 0.02, 0.1, 0.25, 0.4, 0.55, 0.7, 0.85, 0.95, 0.99, 0.999})
    points.push_back({1 + static_cast<int>(fraction * (costs.operations - 1)), nullptr});
  // While the new executable is written, the old one is in the backup.
  points.push_back({0, "thold.exe.p13tmp"});
  int k = 0;
  for (const Point& point : points) {
    SCOPED_TRACE(point.openPath
                     ? std::string("killed opening ") + point.openPath
                     : "killed at operation " + std::to_string(point.at) + " of " + std::to_string(costs.operations));
    NewGame("killed" + std::to_string(k++));
    int status = InChild([&] {
      Arm(Act::kKill, point.at);
      if (point.openPath) {
        gHook.failOp = platform::FileOp::kOpen;
        gHook.failPath = point.openPath;
      }
      Run();
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    // The front ends look for the game before they install.
    EXPECT_TRUE(IsGameFolder(game.c_str()));
    Run();
    ASSERT_TRUE(report.InstallDone) << report.reason;
    EXPECT_LE(report.recovered, 1);
    EXPECT_EQ(TreeDifferences(clean, Normalised(SnapshotTree(game))), "");
  }
}

TEST_F(FaultTable, AFileSizeLimitFailsAsAWriteErrorAndIsUndone) {
  const TreeSnapshot before = SnapshotTree(game);
  // Bit 0: failed, bit 1: write error, bit 2: the undo finished.
  int status = InChild([this] {
    rlimit limit = {200000, 200000};
    setrlimit(RLIMIT_FSIZE, &limit);
    Run();
    _exit((report.InstallFailed ? 1 : 0) | (report.WriteFailed ? 2 : 0) | (report.undo.complete ? 4 : 0));
  });
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game)), "");
}
#endif

}  // namespace
