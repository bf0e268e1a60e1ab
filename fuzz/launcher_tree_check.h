// What every launcher-file target asks of a reader: a tree it accepts stays
// within the readers' bounds and grows no faster than its input, and, where
// the target has a writer, reads back the same after a round trip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "launchers/kv_tree.h"

namespace launcher_fuzz {

struct TreeSize {
  std::size_t nodes = 0;
  std::size_t textBytes = 0;
  int depth = 0;
};

inline void Measure(const launchers::KvNode& node, int depth, TreeSize* size) {
  ++size->nodes;
  size->textBytes += node.key.size() + node.value.size();
  if (depth > size->depth) size->depth = depth;
  for (const launchers::KvNode& child : node.children) Measure(child, depth + 1, size);
}

// Aborts when the tree is deeper or larger than the bounds allow, or larger
// than `inputSize` bytes can describe (each node takes at least one byte;
// only list indices are text the input does not hold).
inline void CheckBounds(const launchers::KvNode& root, std::size_t inputSize) {
  TreeSize size;
  Measure(root, 0, &size);
  if (size.depth > launchers::kMaxTreeDepth + 1) std::abort();
  if (size.nodes > launchers::kMaxTreeNodes + 1 || size.nodes > inputSize + 1) std::abort();
  if (size.textBytes > inputSize + 8 * size.nodes) std::abort();
}

inline bool SameTree(const launchers::KvNode& a, const launchers::KvNode& b) {
  if (a.key != b.key || a.value != b.value || a.children.size() != b.children.size()) return false;
  for (std::size_t i = 0; i < a.children.size(); ++i)
    if (!SameTree(a.children[i], b.children[i])) return false;
  return true;
}

// `text` in double quotes, with a backslash before a quote or a backslash:
// the form both the text KeyValues and JSON read back as it was.
inline void Quote(const std::string& text, std::string* out) {
  *out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') *out += '\\';
    *out += c;
  }
  *out += '"';
}

using Reader = bool (*)(const std::string&, launchers::KvNode*);
using Writer = void (*)(const launchers::KvNode&, std::string*);

// The input through `read`; an accepted tree is checked and, with a
// `write`, written and read again.
inline void CheckReader(Reader read, Writer write, const uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  launchers::KvNode tree;
  if (!read(input, &tree)) return;
  CheckBounds(tree, size);
  if (!write) return;
  std::string again;
  write(tree, &again);
  launchers::KvNode reread;
  if (!read(again, &reread) || !SameTree(tree, reread)) std::abort();
}

}  // namespace launcher_fuzz
