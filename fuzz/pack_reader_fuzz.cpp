// Feeds arbitrary bytes to the pack reader. Beyond not crashing, a pack that
// passes the check must give back every entry at exactly its unpacked size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pack/pack_reader.h"

namespace {
bool Count(void* context, const unsigned char*, std::size_t count) {
  *static_cast<uint64_t*>(context) += count;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  PackReader reader(data, size);
  bool sound = reader.Check();
  if (!reader.Load()) {
    if (sound) std::abort();  // Check passes only what Load accepts
    return 0;
  }
  for (std::size_t i = 0; i < reader.Entries().size(); ++i) {
    const PackEntryInfo& entry = reader.Entries()[i];
    char name[1024];
    PrintableName(entry, name, sizeof name);
    IsSafeFileName(entry);
    uint64_t total = 0;
    bool read = reader.ReadContent(i, Count, &total);
    if (sound && (!read || total != entry.unpackedSize)) std::abort();
  }
  return 0;
}
