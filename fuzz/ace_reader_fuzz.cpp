// Arbitrary bytes through the archive search, the header walk and the
// decoder, with a bounded number of entries and chunks per input.
#include <cstddef>
#include <cstdint>

#include "archive/ace_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The window size comes from the last byte, so that small windows (and
  // their wrap-around) are reached as well as the dictionary check.
  SetAceWindowBitsLimit(size ? 12 + (data[size - 1] & 7) : kAceMaxWindowBits);
  MemoryStream input;
  input.Open("fuzz.ace", 0);
  input.SetData(data, static_cast<uint32_t>(size), false);
  static unsigned char chunk[2048];
  if (SetUpAceReader(&input) && FindArchive()) {
    for (int entries = 0; entries < 64 && Ace.errorCode == kAceOk && ReadHeader(true); ++entries) {
      if (Ace.header.type != 1) continue;
      InitEntry();
      for (int k = 0; k < 256 && Ace.errorCode == kAceOk; ++k)
        if (DecodeChunk(chunk, sizeof chunk) == 0) break;
    }
  }
  CleanUpAceReader();
  return 0;
}
