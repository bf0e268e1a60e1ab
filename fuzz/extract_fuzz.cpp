// Runs the installer's extraction over arbitrary archive bytes inside a
// scratch folder: names, routing and the driver's loops must hold whatever
// the headers claim, and nothing may be written outside the folder.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ace_header_repair.h"
#include "archive/ace_window.h"
#include "payload/extract.h"
#include "pack/pack_writer.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// Far more than the inputs' bytes can hold (they are at most a few KiB), far
// less than what a header may claim.
constexpr uint32_t kEntryLimit = 64 * 1024;

std::string gFolder;  // holds nothing but the game folder
std::string gGame;
int gHome = -1;  // the folder the fuzzer was started in, where its corpus paths lead

// On tmpfs, when there is one: the files of every input cost no disk work.
std::string ScratchBase() {
  std::error_code ec;
  return fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}

// libFuzzer writes crash and timeout inputs to the current folder, which
// while an input runs is the scratch game folder: unless the command line
// names a place, they go to the folder the fuzzer was started in. (libFuzzer
// reads its flags after this initialisation, so an added one counts.)
void DefaultArtifactsToHome(int* argc, char*** argv) {
  static const char kFlag[] = "-artifact_prefix=";
  for (int i = 1; i < *argc; ++i)
    if (std::strncmp((*argv)[i], kFlag, sizeof kFlag - 1) == 0) return;
  static std::string flag = kFlag + fs::current_path().string() + "/";
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + 1, flag.data());
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  DefaultArtifactsToHome(argc, argv);
  // A file that will not go away is retried a second apart, as for a player
  // whose game holds it open; here the retries need not wait.
  platform::SetSleepHandler([](uint32_t) {});
  gHome = open(".", O_RDONLY | O_DIRECTORY);
  std::string pattern = ScratchBase() + "/th2-extract-fuzz-XXXXXX";
  if (gHome < 0 || !mkdtemp(pattern.data())) std::abort();
  gFolder = pattern;
  gGame = gFolder + "/game";
  // One window for all inputs instead of a new megabyte each.
  KeepAceWindow(true);
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(gFolder, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fs::create_directories(gGame);
  // The extraction writes below the current folder, as the install has it.
  if (chdir(gGame.c_str()) != 0) std::abort();
  Pack.Create("patch13.pak");
  // Half the inputs (by the top bit of the last byte) get matching header
  // CRCs, so that mutated headers reach the entries behind them, and sizes
  // that keep each one quick to judge; the other half keep the damage the
  // install must judge.
  std::vector<uint8_t> bytes(data, data + size);
  if (size && !(data[size - 1] & 0x80)) fuzz_support::RepairHeaderCrcs(bytes, kEntryLimit);
  ExtractPayload(bytes.data(), static_cast<uint32_t>(bytes.size()));
  Pack.Finish();
  if (fchdir(gHome) != 0) std::abort();
  // Anything next to the game folder escaped it.
  for (const auto& entry : fs::directory_iterator(gFolder))
    if (entry.path().filename() != "game") std::abort();
  fs::remove_all(gGame);
  return 0;
}
