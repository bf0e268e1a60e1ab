// Parses arbitrary bytes as JSON (Heroic's files). Whatever it accepts,
// written back with every collection as an object and every leaf as a
// string, must read as the same tree.
#include <cstdint>
#include <string>

#include "fuzz/launcher_tree_check.h"
#include "launchers/json_yaml.h"

namespace {

void Write(const launchers::KvNode& node, std::string* out) {
  if (node.children.empty()) {
    launcher_fuzz::Quote(node.value, out);
    return;
  }
  *out += '{';
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    if (i) *out += ',';
    launcher_fuzz::Quote(node.children[i].key, out);
    *out += ':';
    Write(node.children[i], out);
  }
  *out += '}';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  launcher_fuzz::CheckReader(launchers::ParseJson, Write, data, size);
  return 0;
}
