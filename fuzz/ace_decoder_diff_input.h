// How the differential decoder target judges one input, shared with the test
// that replays what it found: prepared as every archive target prepares it,
// then both decoders walk it within bounds the mode byte picks. Bounded so
// that an input is judged quickly: header claims are cut to 64 KiB, at most
// 16 entries and 32 chunks each; windows are kept between inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/ace_fuzz_input.h"
#include "tests/ace_differential.h"

namespace fuzz_support {

// Empty when the decoders agree; otherwise what differed, first.
inline std::string CompareDecodersOnFuzzInput(const uint8_t* data, size_t size) {
  const AceFuzzInput input = PrepareAceFuzzInput(data, size);
  const uint8_t mode = input.mode;
  // Mode bits 3 to 6 pick the chunk size: the installer's 2048, 65536 as a
  // whole-entry reader might ask, or small ones.
  ace_fixture::WalkBounds bounds;
  bounds.chunk = (mode & 0x40) ? ((mode & 0x08) ? 65536 : 2048) : 260 + (mode & 0x38) * 16;
  bounds.entries = 16;
  bounds.chunks = 32;
  bounds.windowBits = input.windowBits;
  bounds.reader = &FuzzReader();
  return ace_fixture::CompareDecoders(input.bytes.data(), input.bytes.size(), bounds);
}

}  // namespace fuzz_support
