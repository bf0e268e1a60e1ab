// The input of the fuzz targets that read archives: the bytes, with the last
// byte as the mode. Its low three bits pick the window size (small windows
// wrap, and dictionary checks fail); unless bit 7 is set, header CRCs are
// mended and claims cut to 64 KiB, so that mutations get past the checks and
// an entry ends within the targets' chunk bounds. Each target reads with one
// reader of its own, whose window is kept from one input to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/ace_reader.h"
#include "archive/ace_window.h"
#include "fuzz/ace_header_repair.h"

namespace fuzz_support {

struct AceFuzzInput {
  std::vector<uint8_t> bytes;
  uint8_t mode;
  int windowBits;
};

// The target's reader, its window kept between inputs.
inline AceReader& FuzzReader() {
  static AceReader reader;
  static const bool kept = (KeepAceWindow(reader, true), true);
  (void)kept;
  return reader;
}

// Prepares the input and sets FuzzReader's window size for it.
inline AceFuzzInput PrepareAceFuzzInput(const uint8_t* data, size_t size) {
  const uint8_t mode = static_cast<uint8_t>(size ? data[size - 1] : 0);
  AceFuzzInput input{std::vector<uint8_t>(data, data + size), mode, 12 + (mode & 7)};
  SetAceWindowBitsLimit(FuzzReader(), input.windowBits);
  if (!(input.mode & 0x80)) RepairHeaderCrcs(input.bytes, 1u << 16);
  return input;
}

}  // namespace fuzz_support
