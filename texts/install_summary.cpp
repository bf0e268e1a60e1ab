/*
 * Formats the counts of an extraction and the size of a backup as one sentence each, in a buffer
 * the caller provides. The extraction's sentence is built piece by piece: each snprintf writes at
 * the offset reached so far, and Append moves that offset on or ends the work once the buffer is
 * full. A text that does not fit is cut but still terminated.
 */
#include "texts/install_summary.h"

#include <cstdio>

#include "engine/game_folder.h"

namespace {
const char* Files(uint32_t count) { return count == 1 ? "file" : "files"; }
const char* Entries(uint32_t count) { return count == 1 ? "entry" : "entries"; }
}  // namespace

namespace {
// Counts what a snprintf at the end of the text wrote; false once it is full.
bool Append(std::size_t size, int* used, int more) {
  // snprintf returns the length it wanted, without the terminator, so reaching the size already
  // means a cut: with size 20, 12 used and 8 more, the last character was lost. While this returns
  // true, the offset stays below the size and the unsigned `size - used` cannot wrap round.
  if (more < 0 || static_cast<std::size_t>(*used + more) >= size) return false;
  *used += more;
  return true;
}
}  // namespace

void FormatInstallSummary(const ExtractOutcome& extraction, char* text, std::size_t size) {
  // A buffer of no bytes has no room even for a terminator, so it is left untouched.
  if (size == 0) return;
  int used = 0;
  if (!Append(size, &used,
              std::snprintf(text, size, "%u %s written (%llu bytes)", extraction.saved, Files(extraction.saved),
                            static_cast<unsigned long long>(extraction.savedBytes))))
    return;
  // This piece and the refused one appear only when their count is not zero; the written, pack and
  // dropped pieces are said even for 0.
  if (extraction.inPlace &&
      !Append(size, &used,
              std::snprintf(text + used, size - used, ", %u already as the patch has %s (%llu bytes)",
                            extraction.inPlace, extraction.inPlace == 1 ? "it" : "them",
                            static_cast<unsigned long long>(extraction.inPlaceBytes))))
    return;
  const int pack =
      extraction.packKept
          ? std::snprintf(text + used, size - used, ", patch13.pak kept: it holds its %u %s already (%llu bytes)",
                          extraction.packHeld, Entries(extraction.packHeld),
                          static_cast<unsigned long long>(extraction.packHeldBytes))
          : std::snprintf(text + used, size - used, ", %u %s packed into patch13.pak (%llu bytes)", extraction.packed,
                          Entries(extraction.packed), static_cast<unsigned long long>(extraction.packedBytes));
  if (!Append(size, &used, pack)) return;
  if (!Append(size, &used,
              std::snprintf(text + used, size - used, ", %u empty or \".scc\" %s dropped", extraction.dropped,
                            Entries(extraction.dropped))))
    return;
  // "N refused" reads for any N.
  if (extraction.refused &&
      !Append(size, &used, std::snprintf(text + used, size - used, ", %u refused by the pack", extraction.refused)))
    return;
  // The result can be ignored, as nothing is written after the full stop.
  std::snprintf(text + used, size - used, ".");
}

void FormatBackupSummary(const BackupSize& backup, char* text, std::size_t size) {
  if (size == 0) return;
  std::snprintf(text, size,
                "%s holds %u %s (%llu bytes) to give the game back as it was; this install added %u (%llu bytes).",
                kBackupFolder, backup.files, Files(backup.files), static_cast<unsigned long long>(backup.bytes),
                backup.addedFiles, static_cast<unsigned long long>(backup.addedBytes));
}
