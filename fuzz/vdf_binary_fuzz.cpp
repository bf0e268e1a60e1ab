// Parses arbitrary bytes as Steam's binary KeyValues (shortcuts.vdf).
// Whatever it accepts, written back with its leaves as strings, must read as
// the same tree.
#include <cstdint>
#include <string>

#include "fuzz/launcher_tree_check.h"
#include "launchers/vdf.h"

namespace {

void Write(const launchers::KvNode& map, std::string* out) {
  for (const launchers::KvNode& child : map.children) {
    const bool nested = !child.children.empty();
    *out += nested ? '\x00' : '\x01';
    *out += child.key;
    *out += '\0';
    if (nested) {
      Write(child, out);
    } else {
      *out += child.value;
      *out += '\0';
    }
  }
  *out += '\x08';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  launcher_fuzz::CheckReader(launchers::ParseVdfBinary, Write, data, size);
  return 0;
}
