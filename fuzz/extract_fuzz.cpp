// Runs the installer's extraction over arbitrary archive bytes inside a
// scratch folder: names, routing and the driver's loops must hold whatever
// the headers claim, and nothing may be written outside the folder.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/extract.h"
#include "pack/pack_writer.h"

namespace {
std::string gFolder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/th2-extract-fuzz-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  gFolder = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string folder = gFolder + "/game";
  std::filesystem::create_directories(folder);
  if (chdir(folder.c_str()) != 0) std::abort();
  Pack.Create("patch13.pak");
  ExtractPayload(data, static_cast<uint32_t>(size));
  Pack.Finish();
  if (chdir(gFolder.c_str()) != 0) std::abort();
  // Anything next to the game folder escaped it.
  for (const auto& entry : std::filesystem::directory_iterator(gFolder))
    if (entry.path().filename() != "game") std::abort();
  std::filesystem::remove_all(folder);
  return 0;
}
