/*
 * Checks a linked list and a key-ordered tree, chiefly who releases what. Both have to be emptied
 * with DisposeAll before they go out of scope; a destructor that finds elements leaves them
 * allocated and writes one debug line instead. The tests catch such lines in a shared vector
 * through a hook, and where the destructor matters they let the container die in an inner block,
 * so that the lines can be checked afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pack/list.h"
#include "pack/tree.h"
#include "platform/platform.h"

namespace {

std::vector<std::string> gDebugLines;
void Capture(const char* text) { gDebugLines.push_back(text); }

// Has to be declared before the container under test, so that the hook outlives it and catches
// what its destructor writes. Clearing on entry keeps lines of earlier tests out of the counts.
struct DebugCapture {
  DebugCapture() {
    gDebugLines.clear();
    platform::SetDebugCapture(Capture);
  }
  ~DebugCapture() { platform::SetDebugCapture(nullptr); }
};

TEST(List, AppendsWalksAndDisposes) {
  DebugCapture capture;
  {
    List<int> list;
    ListCursor<int> emptyWalk(list);
    EXPECT_EQ(emptyWalk.Next(), nullptr);
    list.DisposeAll();  // empty: nothing happens
    EXPECT_EQ(list.count, 0u);

    list.Append(new int(1));
    EXPECT_EQ(list.head, list.tail);
    EXPECT_EQ(list.head->next, nullptr);
    EXPECT_EQ(list.head->previous, nullptr);
    list.Append(new int(2));
    list.Append(new int(3));
    EXPECT_EQ(list.count, 3u);
    EXPECT_EQ(list.tail->previous->previous, list.head);

    std::vector<int> seen;
    ListCursor<int> cursor(list);
    while (int* value = cursor.Next()) seen.push_back(*value);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));

    list.DisposeAll();
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
  }
  EXPECT_TRUE(gDebugLines.empty());
}

TEST(List, WarnsOnceWhenDestroyedFull) {
  DebugCapture capture;
  int* payload = new int(5);
  ListNode<int>* link;
  {
    List<int> list;
    list.Append(payload);
    link = list.head;
  }
  ASSERT_EQ(gDebugLines.size(), 1u);
  EXPECT_EQ(gDebugLines[0], "List was NOT empty when destroyed - MUST call DisposeAll!");
  // Neither the link nor the payload was released: both are still ours.
  EXPECT_EQ(*link->payload, 5);
  delete link;
  delete payload;
}

TEST(Tree, FindGivesTheNodeOrWhereTheKeyWouldGo) {
  DebugCapture capture;
  Tree tree;
  EXPECT_EQ(tree.Find(5), nullptr);
  tree.Insert(5, nullptr);
  tree.Insert(9, std::malloc(16));
  // When the key is absent, Find gives the last node on the search path, so a caller has to
  // compare keys. Here 7 goes right from 5 and left from 9, finds no child there and gives 9.
  EXPECT_EQ(tree.Find(7)->key, 9u);
  EXPECT_EQ(tree.Find(9)->key, 9u);
  EXPECT_EQ(tree.Find(1)->key, 5u);
  EXPECT_EQ(tree.Find(9)->parent, tree.root);

  tree.Insert(1, nullptr);
  tree.Insert(0x80000000u, nullptr);  // unsigned: greater than everything here
  EXPECT_EQ(tree.root->left->key, 1u);
  EXPECT_EQ(tree.root->right->right->key, 0x80000000u);
  EXPECT_EQ(tree.count, 4u);
  tree.DisposeAll();
  EXPECT_EQ(tree.root, nullptr);
  EXPECT_EQ(tree.count, 0u);
  EXPECT_TRUE(gDebugLines.empty());
}

TEST(Tree, UnsignedOrderAndWarningOnDestruction) {
  DebugCapture capture;
  TreeNode* leaked[2];
  {
    Tree tree;
    tree.Insert(1, nullptr);
    tree.Insert(0x80000000u, nullptr);
    EXPECT_EQ(tree.root->right->key, 0x80000000u);
    // The nodes have to be saved while the tree lives; their payloads are null, so deleting the
    // two nodes later frees everything.
    leaked[0] = tree.root;
    leaked[1] = tree.root->right;
  }
  ASSERT_EQ(gDebugLines.size(), 1u);
  EXPECT_EQ(gDebugLines[0], "Tree was NOT empty when destroyed - MUST call DisposeAll!");
  delete leaked[0];
  delete leaked[1];
}

}  // namespace
