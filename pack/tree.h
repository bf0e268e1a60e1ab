// An unbalanced binary search tree from 32-bit keys (compared unsigned) to
// payload pointers. Payloads are malloc'ed blocks or null; DisposeAll frees
// them. Like List, destroying a non-empty tree only warns.
#pragma once

#include <cstdint>

struct TreeNode {
  uint32_t key;
  void* payload;
  TreeNode* left;
  TreeNode* right;
  TreeNode* parent;
};

class Tree {
 public:
  Tree() : root(nullptr), count(0) {}
  ~Tree();
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  // The node holding `key`, else the last node on its search path (where it
  // would be inserted); null for an empty tree.
  TreeNode* Find(uint32_t key) const;
  // Adds a node for a key the caller found absent. An equal key is not
  // added again; the existing node keeps its payload.
  void Insert(uint32_t key, void* payload);
  void DisposeAll();

  TreeNode* root;
  uint32_t count;
};
