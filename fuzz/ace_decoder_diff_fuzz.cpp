// The decoder against the plain second decoder over arbitrary archives:
// every byte and every error must agree. Bounded so that an input is judged
// quickly: header claims are cut to 64 KiB, at most 16 entries and 32 chunks
// each; windows are kept between inputs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ace_differential.h"
#include "archive/ace_window.h"
#include "fuzz/ace_header_repair.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool kept = (KeepAceWindow(true), true);
  (void)kept;
  std::vector<uint8_t> bytes(data, data + size);
  // The last byte picks the window size (small windows wrap, and dictionary
  // checks fail), whether header CRCs are repaired, and the chunk size (the
  // installer's 2048, 65536 as a whole-entry reader might ask, or small ones).
  const uint8_t mode = size ? data[size - 1] : 0;
  SetAceWindowBitsLimit(12 + (mode & 7));
  if (!(mode & 0x80)) fuzz_support::RepairHeaderCrcs(bytes, 1u << 16);
  ace_fixture::WalkBounds bounds;
  bounds.chunk = (mode & 0x40) ? ((mode & 0x08) ? 65536 : 2048) : 260 + (mode & 0x38) * 16;
  bounds.entries = 16;
  bounds.chunks = 32;
  const std::string difference = ace_fixture::CompareDecoders(bytes.data(), bytes.size(), bounds);
  if (!difference.empty()) {
    std::fprintf(stderr, "the decoders differ: %s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
