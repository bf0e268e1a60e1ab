// Parses arbitrary bytes as Steam's text KeyValues (libraryfolders.vdf,
// appmanifest_*.acf, loginusers.vdf). Whatever it accepts, written back as
// quoted KeyValues, must read as the same tree.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/launcher_tree_check.h"
#include "launchers/vdf.h"

namespace {

void Quote(const std::string& text, std::string* out) {
  *out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') *out += '\\';
    *out += c;
  }
  *out += '"';
}

void Write(const launchers::KvNode& map, std::string* out) {
  for (const launchers::KvNode& child : map.children) {
    Quote(child.key, out);
    if (child.children.empty()) {
      *out += ' ';
      Quote(child.value, out);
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
  const std::string text(reinterpret_cast<const char*>(data), size);
  launchers::KvNode tree;
  if (!launchers::ParseVdfText(text, &tree)) return 0;
  launcher_fuzz::CheckBounds(tree, size);
  std::string again;
  Write(tree, &again);
  launchers::KvNode reread;
  if (!launchers::ParseVdfText(again, &reread) || !launcher_fuzz::SameTree(tree, reread)) std::abort();
  return 0;
}
