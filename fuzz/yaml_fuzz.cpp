// Parses arbitrary bytes as the YAML subset of Lutris's game configs and
// Bottles' bottle.yml: accepted or refused, the tree stays within bounds.
#include <cstdint>

#include "fuzz/launcher_tree_check.h"
#include "launchers/json_yaml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  launcher_fuzz::CheckReader(launchers::ParseYaml, nullptr, data, size);
  return 0;
}
