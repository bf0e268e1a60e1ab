#include "texts/install_summary.h"

#include <cstdio>

namespace {
const char* Files(uint32_t count) { return count == 1 ? "file" : "files"; }
const char* Entries(uint32_t count) { return count == 1 ? "entry" : "entries"; }
}  // namespace

void FormatInstallSummary(const ExtractOutcome& extraction, char* text, std::size_t size) {
  if (size == 0) return;
  int used = std::snprintf(
      text, size,
      "%u %s written (%llu bytes), %u %s packed into patch13.pak (%llu bytes), %u empty or \".scc\" %s dropped",
      extraction.saved, Files(extraction.saved), static_cast<unsigned long long>(extraction.savedBytes),
      extraction.packed, Entries(extraction.packed), static_cast<unsigned long long>(extraction.packedBytes),
      extraction.dropped, Entries(extraction.dropped));
  if (used < 0 || static_cast<std::size_t>(used) >= size) return;
  if (extraction.refused) {
    int more = std::snprintf(text + used, size - used, ", %u refused by the pack",
                             extraction.refused);  // "N refused" reads for any N
    if (more < 0 || static_cast<std::size_t>(used + more) >= size) return;
    used += more;
  }
  std::snprintf(text + used, size - used, ".");
}
