// Parses arbitrary bytes as the YAML subset of Lutris's game configs and
// Bottles' bottle.yml: accepted or refused, the tree stays within bounds.
#include <cstdint>
#include <string>

#include "fuzz/launcher_tree_check.h"
#include "launchers/json_yaml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  launchers::KvNode tree;
  if (launchers::ParseYaml(text, &tree)) launcher_fuzz::CheckBounds(tree, size);
  return 0;
}
