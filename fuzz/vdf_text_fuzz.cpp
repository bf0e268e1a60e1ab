// Parses arbitrary bytes as Steam's text KeyValues (libraryfolders.vdf,
// appmanifest_*.acf, loginusers.vdf). Whatever it accepts, written back as
// quoted KeyValues, must read as the same tree.
#include <cstdint>
#include <string>

#include "fuzz/launcher_tree_check.h"
#include "launchers/vdf.h"

namespace {

void Write(const launchers::KvNode& map, std::string* out) {
  for (const launchers::KvNode& child : map.children) {
    launcher_fuzz::Quote(child.key, out);
    if (child.children.empty()) {
      *out += ' ';
      launcher_fuzz::Quote(child.value, out);
      *out += '\n';
    } else {
      *out += "\n{\n";
      Write(child, out);
      *out += "}\n";
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  launcher_fuzz::CheckReader(launchers::ParseVdfText, Write, data, size);
  return 0;
}
