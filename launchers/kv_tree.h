// The tree every launcher file is read into: Steam's KeyValues (text and
// binary), the YAML subset and JSON. A map's children are its entries; a
// list's children are keyed "0", "1", ...; a leaf holds its value as text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace launchers {

// Bounds for outside input: a reader refuses anything deeper, larger or
// with more nodes.
constexpr std::size_t kMaxLauncherFileBytes = 8u << 20;
constexpr int kMaxTreeDepth = 32;
constexpr std::size_t kMaxTreeNodes = 200000;

struct KvNode {
  std::string key;
  std::string value;
  std::vector<KvNode> children;

  // The first child whose key matches, letter case ignored (launchers vary it).
  const KvNode* Find(const char* name) const;
  // That child's value, or "" when there is none.
  std::string Get(const char* name) const;
};

// Counts nodes while a reader builds a tree, so that every reader keeps the
// same bounds.
class TreeBudget {
 public:
  bool Take() { return ++nodes_ <= kMaxTreeNodes; }

 private:
  std::size_t nodes_ = 0;
};

// Reads a whole launcher file, at most kMaxLauncherFileBytes; false when it
// cannot be read or is larger.
bool ReadLauncherFile(const std::string& path, std::string* text);

}  // namespace launchers
