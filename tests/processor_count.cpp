// Prints the counts the programs start from when no thread count is given,
// one "name value" line each, for processor_count_test.sh to check under a
// restricted affinity mask.
#include <cstdio>

#include "archive/ace_writer.h"
#include "engine/pack_threads.h"
#include "platform/platform.h"

int main() {
  std::printf("affinity %u\n", platform::AffinityProcessors());
  std::printf("quota %u\n", platform::QuotaProcessors());
  std::printf("usable %u\n", platform::UsableProcessors());
  std::printf("install %u\n", InstallThreadCount(0));
  std::printf("archiver %d\n", AceCreateThreads(0));
  return 0;
}
