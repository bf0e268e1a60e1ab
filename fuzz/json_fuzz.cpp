// Parses arbitrary bytes as JSON (Heroic's files). Whatever it accepts,
// written back with every collection as an object and every leaf as a
// string, must read as the same tree.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/launcher_tree_check.h"
#include "launchers/json_yaml.h"

namespace {

void Quote(const std::string& text, std::string* out) {
  *out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') *out += '\\';
    *out += c;
  }
  *out += '"';
}

void Write(const launchers::KvNode& node, std::string* out) {
  if (node.children.empty()) {
    Quote(node.value, out);
    return;
  }
  *out += '{';
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    if (i) *out += ',';
    Quote(node.children[i].key, out);
    *out += ':';
    Write(node.children[i], out);
  }
  *out += '}';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  launchers::KvNode tree;
  if (!launchers::ParseJson(text, &tree)) return 0;
  launcher_fuzz::CheckBounds(tree, size);
  std::string again;
  Write(tree, &again);
  launchers::KvNode reread;
  if (!launchers::ParseJson(again, &reread) || !launcher_fuzz::SameTree(tree, reread)) std::abort();
  return 0;
}
