// Arbitrary bytes through the archive search, the header walk and the
// decoder, with a bounded number of entries and chunks per input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ace_header_repair.h"
#include "archive/ace_crc.h"
#include "archive/ace_reader.h"
#include "archive/ace_window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One window for all inputs, cleared as far as the last one wrote it.
  static const bool kept = (KeepAceWindow(true), true);
  (void)kept;
  std::vector<uint8_t> bytes(data, data + size);
  // The last byte picks the window size (small windows wrap, and dictionary
  // checks fail) and whether header CRCs are repaired.
  const uint8_t mode = size ? data[size - 1] : 0;
  SetAceWindowBitsLimit(12 + (mode & 7));
  // Claims cut to 64 KiB: 32 chunks of 2048 bytes reach an entry's end.
  if (!(mode & 0x80)) fuzz_support::RepairHeaderCrcs(bytes, 1u << 16);
  MemoryStream input;
  input.Open("fuzz.ace", 0);
  input.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()), false);
  static unsigned char chunk[2048];
  if (SetUpAceReader(&input) && FindArchive()) {
    for (int entries = 0; entries < 16 && Ace.errorCode == kAceOk && ReadHeader(true); ++entries) {
      if (Ace.header.type != 1) continue;
      InitEntry();
      for (int k = 0; k < 32 && Ace.errorCode == kAceOk; ++k)
        if (DecodeChunk(chunk, sizeof chunk) == 0) break;
    }
  }
  CleanUpAceReader();
  return 0;
}
