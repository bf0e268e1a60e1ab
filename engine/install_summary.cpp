/*
 * Builds the sentence from the counts in Extraction piece by piece, giving up as soon as a piece
 * no longer fits.
 */
#include "engine/install_summary.h"

#include <cstdio>

#include "engine/extract.h"

void FormatInstallSummary(char* text, std::size_t size) {
  if (size == 0) return;
  int used = std::snprintf(text, size,
                           "%u files written (%llu bytes), %u entries packed into patch13.pak (%llu bytes), %u empty "
                           "or \".scc\" entries dropped",
                           Extraction.saved, static_cast<unsigned long long>(Extraction.savedBytes), Extraction.packed,
                           static_cast<unsigned long long>(Extraction.packedBytes), Extraction.dropped);
  // snprintf returns the length it wanted, so a result of `size` or more means a cut text; going
  // on would make `size - used` wrap round.
  if (used < 0 || static_cast<std::size_t>(used) >= size) return;
  if (Extraction.refused) {
    int more = std::snprintf(text + used, size - used, ", %u refused by the pack", Extraction.refused);
    if (more < 0 || static_cast<std::size_t>(used + more) >= size) return;
    used += more;
  }
  std::snprintf(text + used, size - used, ".");
}
