// The input of the fuzz targets that read archives: the bytes, with the last
// byte as the mode. Its low three bits pick the window size (small windows
// wrap, and dictionary checks fail); unless bit 7 is set, header CRCs are
// mended and claims cut to 64 KiB, so that mutations get past the checks and
// an entry ends within the targets' chunk bounds. Windows are kept from one
// input to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/ace_window.h"
#include "fuzz/ace_header_repair.h"

namespace fuzz_support {

struct AceFuzzInput {
  std::vector<uint8_t> bytes;
  uint8_t mode;
};

inline AceFuzzInput PrepareAceFuzzInput(const uint8_t* data, size_t size) {
  static const bool kept = (KeepAceWindow(true), true);
  (void)kept;
  AceFuzzInput input{std::vector<uint8_t>(data, data + size), static_cast<uint8_t>(size ? data[size - 1] : 0)};
  SetAceWindowBitsLimit(12 + (input.mode & 7));
  if (!(input.mode & 0x80)) RepairHeaderCrcs(input.bytes, 1u << 16);
  return input;
}

}  // namespace fuzz_support
