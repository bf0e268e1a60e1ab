// Arbitrary bytes through the archive search, the header walk and the
// decoder, with a bounded number of entries and chunks per input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/ace_reader.h"
#include "fuzz/ace_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::AceFuzzInput in = fuzz_support::PrepareAceFuzzInput(data, size);
  std::vector<uint8_t>& bytes = in.bytes;
  MemoryStream input;
  input.Open("fuzz.ace", 0);
  input.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()), false);
  static unsigned char chunk[2048];
  AceReader& ace = fuzz_support::FuzzReader();
  if (SetUpAceReader(ace, &input) && FindArchive(ace)) {
    for (int entries = 0; entries < 16 && ace.errorCode == kAceOk && ReadHeader(ace, true); ++entries) {
      if (ace.header.type != 1) continue;
      InitEntry(ace);
      for (int k = 0; k < 32 && ace.errorCode == kAceOk; ++k)
        if (DecodeChunk(ace, chunk, sizeof chunk) == 0) break;
    }
  }
  CleanUpAceReader(ace);
  return 0;
}
