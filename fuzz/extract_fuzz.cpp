// Runs the installer's extraction over arbitrary archive bytes inside a
// scratch folder: names, routing and the driver's loops must hold whatever
// the headers claim, and nothing may be written outside the folder.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ace_header_repair.h"
#include "archive/ace_window.h"
#include "engine/game_folder.h"
#include "journal/changes.h"
#include "journal/folder_lock.h"
#include "pack/pack_writer.h"
#include "payload/extract.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// Far more than the inputs' bytes can hold (they are at most a few KiB), far
// less than what a header may claim.
constexpr uint32_t kEntryLimit = 64 * 1024;

std::string gFolder;  // holds nothing but the game folder
std::string gGame;

// The decoder's state for every input.
AceReader& Reader() {
  static AceReader reader;
  return reader;
}

// On tmpfs, when there is one: the files of every input cost no disk work.
std::string ScratchBase() {
  std::error_code ec;
  return fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  (void)argc;
  (void)argv;
  // A file that will not go away is retried a second apart, as for a player
  // whose game holds it open; here the retries need not wait.
  platform::SetSleepHandler([](uint32_t) {});
  std::string pattern = ScratchBase() + "/th2-extract-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  gFolder = pattern;
  gGame = gFolder + "/game";
  // One window for all inputs instead of a new megabyte each.
  KeepAceWindow(Reader(), true);
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(gFolder, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fs::create_directories(gGame);
  // The files go through a journal as the install's do; the pack is the
  // install's too.
  ChangeJournal journal(GameJournalSetup(gGame));
  const FolderLock lock(journal.Setup());
  if (!journal.Begin(lock)) std::abort();
  PackWriter pack;
  pack.Create((gGame + "/patch13.pak").c_str());
  ExtractTarget target;
  target.pack = &pack;
  target.saveFile = [&journal](const char* name, const unsigned char* bytes, uint32_t length) {
    return journal.WriteFile(name, bytes, length);
  };
  ExtractOutcome outcome;
  // Half the inputs (by the top bit of the last byte) get matching header
  // CRCs, so that mutated headers reach the entries behind them, and sizes
  // that keep each one quick to judge; the other half keep the damage the
  // install must judge.
  std::vector<uint8_t> bytes(data, data + size);
  if (size && !(data[size - 1] & 0x80)) fuzz_support::RepairHeaderCrcs(bytes, kEntryLimit);
  PayloadExtraction(Reader(), target, &outcome).Run(bytes.data(), static_cast<uint32_t>(bytes.size()));
  pack.Finish();
  journal.Close();
  // Anything next to the game folder escaped it.
  for (const auto& entry : fs::directory_iterator(gFolder))
    if (entry.path().filename() != "game") std::abort();
  fs::remove_all(gGame);
  return 0;
}
