/*
 * Searches and grows a binary tree keyed by 32-bit numbers. Insert leans on Find, which returns
 * either the match or the future parent, so one descent serves both.
 */
#include "pack/tree.h"

#include <cstdlib>

#include "platform/platform.h"

Tree::~Tree() {
  if (count != 0) platform::DebugOutput("Tree was NOT empty when destroyed - MUST call DisposeAll!");
}

TreeNode* Tree::Find(uint32_t key) const {
  TreeNode* node = root;
  if (!node) return nullptr;
  for (;;) {
    if (key == node->key) return node;
    TreeNode* child = key < node->key ? node->left : node->right;
    if (!child) return node;
    node = child;
  }
}

void Tree::Insert(uint32_t key, void* payload) {
  TreeNode* at = Find(key);
  if (at && at->key == key) return;
  ++count;
  TreeNode* node = new TreeNode{key, payload, nullptr, nullptr, at};
  if (!at)
    root = node;
  else if (key < at->key)
    at->left = node;
  else
    at->right = node;
}

namespace {
// Children go before their parent because the links are read from the node being deleted.
// Recursion is as deep as the tree.
void DisposeSubtree(TreeNode* node) {
  if (!node) return;
  DisposeSubtree(node->left);
  DisposeSubtree(node->right);
  std::free(node->payload);
  delete node;
}
}  // namespace

void Tree::DisposeAll() {
  DisposeSubtree(root);
  root = nullptr;
  count = 0;
}
