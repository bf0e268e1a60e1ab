// The decoder against the plain second decoder over arbitrary archives:
// every byte and every error must agree.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/ace_decoder_diff_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string difference = fuzz_support::CompareDecodersOnFuzzInput(data, size);
  if (!difference.empty()) {
    std::fprintf(stderr, "the decoders differ: %s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
