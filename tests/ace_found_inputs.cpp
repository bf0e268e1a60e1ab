#include "ace_found_inputs.h"

namespace ace_fixture {

const std::vector<FoundInput>& FoundInputs() {
  static const std::vector<FoundInput> inputs = {
      // The differential decoder target spun on it: after the main header, a
      // header of type 8 whose packed size (2^32 - 37) leads back onto itself.
      {"header-back-onto-itself", std::string("\x0d\xb6\x1f\x00\x00\x00\x10\x2a\x2a\x41\x43\x45\x2a\x2a\x14\x14"
                                              "\x02\x00\x4d\x3c\x5b\x2a\x00\x00\x00\x00\x00\x00\x00\x00\x24\x6e"
                                              "\x6f\x74\x65\x50\x77\x21\x00\x08\xff\x7f\xdb\xff\xff\xff\xee\x12"
                                              "\x00\x56\x34\x78\x00\x00\x20\x00\x00\x00\x76\x86\x15\x75\x01\x0d"
                                              "\x00\x00\x00\x00\x02\x00\x6c\x7a\xe4\x14\x02\x82\xf4\xff\xff\x5b"
                                              "\xff\xff\xff\xb5\xff\xff\xff\xff\x60\xfe\xff\xff\x4f\x4e\xe5\x40"
                                              "\x1a\x1d\x00\x4c\x00\x00\x00\x60\x00\x00\x00\x00",
                                              108)},
  };
  return inputs;
}

}  // namespace ace_fixture
