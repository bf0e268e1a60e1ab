// Any bytes, split into entries by the first input byte, must come back
// exactly from the archiver through the reader and decoder.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/ace_walk.h"
#include "archive/ace_window.h"
#include "archive/ace_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One reader for all inputs: its window is kept and cleared as far as the
  // last one wrote it.
  static AceReader reader;
  static const bool kept = (KeepAceWindow(reader, true), true);
  (void)kept;
  if (size == 0) return 0;
  const bool solid = data[0] & 1;
  const size_t parts = 1 + (data[0] >> 1) % 4;
  ++data;
  --size;
  std::vector<std::vector<unsigned char>> entries;
  for (size_t k = 0; k < parts; ++k) {
    const size_t from = size * k / parts, to = size * (k + 1) / parts;
    entries.emplace_back(data + from, data + to);
  }
  std::vector<unsigned char> archive;
  // One writer for all inputs: it keeps its encoder's tables from one archive
  // to the next instead of allocating them anew.
  static AceArchiveWriter writer;
  writer.KeepEncoder(true);
  AceCreateOptions options;
  options.solid = solid;
  writer.OpenMemory(&archive, options);
  std::string error;
  for (size_t k = 0; k < entries.size(); ++k)
    if (!writer.AddFile("e" + std::to_string(k), entries[k].data(), entries[k].size(), k == 1, &error)) std::abort();
  writer.Close(&error);
  size_t index = 0;
  const bool ok = WalkAceArchive(
      reader, archive.data(), static_cast<uint32_t>(archive.size()), AceWalkDecode::kHold,
      [&](const AceWalkEntry&, const AceEntryBytes& bytes, const std::string& problem) {
        if (!problem.empty() || index >= entries.size() ||
            !std::equal(bytes.begin(), bytes.end(), entries[index].begin(), entries[index].end()))
          std::abort();
        ++index;
      },
      &error);
  if (!ok || index != entries.size()) std::abort();
  return 0;
}
