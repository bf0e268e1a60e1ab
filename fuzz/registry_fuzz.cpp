// Parses arbitrary bytes as the Wine prefix's registry file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/posix_registry.h"

namespace {
std::string gFile;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/th2-registry-fuzz-XXXXXX";
  int fd = mkstemp(pattern);
  if (fd < 0) std::abort();
  // Only the unique name is needed; every input reopens the file by that name.
  close(fd);
  gFile = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(gFile, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Opening with "wb" empties the file, so nothing from the previous input, or its write below,
  // carries over.
  std::FILE* file = std::fopen(gFile.c_str(), "wb");
  if (!file) std::abort();
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  std::string value;
  platform::ReadRegFile(gFile, "Software\\Veldrane\\Tarnhold II", "Install121Dir", &value);
  platform::ReadRegFile(gFile, "Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\THII", "UninstallString",
                        &value);
  // Inputs starting with 'w' also exercise the writer; that byte stays part of the text parsed
  // above.
  if (size > 0 && data[0] == 'w')
    platform::WriteRegFile(gFile, "Software\\Veldrane\\Tarnhold II", "Install121Dir", "x");
  return 0;
}
