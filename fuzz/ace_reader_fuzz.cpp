// Arbitrary bytes through the archive search, the header walk and the
// decoder, with a bounded number of entries and chunks per input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/ace_crc.h"
#include "archive/ace_reader.h"
#include "archive/ace_window.h"

namespace {

uint32_t Get(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = (v << 8) | b[at + static_cast<size_t>(k)];
  return v;
}

// Gives every header frame found by walking from the start a matching CRC,
// so that mutations reach the decoder instead of stopping at a checksum.
void RepairHeaderCrcs(std::vector<uint8_t>& b) {
  size_t pos = 0;
  for (int headers = 0; headers < 256 && pos + 4 <= b.size(); ++headers) {
    const size_t n = Get(b, pos + 2, 2);
    if (pos + 4 + n > b.size()) return;
    const uint32_t crc = AceCrc32(0xFFFFFFFFu, b.data() + pos + 4, static_cast<uint32_t>(n)) & 0xFFFF;
    b[pos] = static_cast<uint8_t>(crc);
    b[pos + 1] = static_cast<uint8_t>(crc >> 8);
    const size_t packed = (n >= 7 && (b[pos + 5] & 1)) ? Get(b, pos + 7, 4) : 0;
    pos += 4 + n;
    if (packed > b.size() - pos) return;
    pos += packed;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  // The last byte picks the window size (small windows wrap, and dictionary
  // checks fail) and whether header CRCs are repaired.
  const uint8_t mode = size ? data[size - 1] : 0;
  SetAceWindowBitsLimit(12 + (mode & 7));
  if (!(mode & 0x80)) RepairHeaderCrcs(bytes);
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
