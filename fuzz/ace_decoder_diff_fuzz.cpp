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
#include "fuzz/ace_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz_support::AceFuzzInput input = fuzz_support::PrepareAceFuzzInput(data, size);
  const uint8_t mode = input.mode;
  // Mode bits 3 to 6 pick the chunk size: the installer's 2048, 65536 as a
  // whole-entry reader might ask, or small ones.
  ace_fixture::WalkBounds bounds;
  bounds.chunk = (mode & 0x40) ? ((mode & 0x08) ? 65536 : 2048) : 260 + (mode & 0x38) * 16;
  bounds.entries = 16;
  bounds.chunks = 32;
  bounds.windowBits = input.windowBits;
  bounds.reader = &fuzz_support::FuzzReader();
  const std::string difference = ace_fixture::CompareDecoders(input.bytes.data(), input.bytes.size(), bounds);
  if (!difference.empty()) {
    std::fprintf(stderr, "the decoders differ: %s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
