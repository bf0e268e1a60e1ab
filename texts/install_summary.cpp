#include "texts/install_summary.h"

#include <cstdio>

void FormatInstallSummary(const ExtractOutcome& extraction, char* text, std::size_t size) {
  if (size == 0) return;
  int used = std::snprintf(text, size,
                           "%u files written (%llu bytes), %u entries packed into patch13.pak (%llu bytes), %u empty "
                           "or \".scc\" entries dropped",
                           extraction.saved, static_cast<unsigned long long>(extraction.savedBytes), extraction.packed,
                           static_cast<unsigned long long>(extraction.packedBytes), extraction.dropped);
  if (used < 0 || static_cast<std::size_t>(used) >= size) return;
  if (extraction.refused) {
    int more = std::snprintf(text + used, size - used, ", %u refused by the pack", extraction.refused);
    if (more < 0 || static_cast<std::size_t>(used + more) >= size) return;
    used += more;
  }
  std::snprintf(text + used, size - used, ".");
}
