// The chooser's tree control, in this process: expanding a folder with
// thousands of sub-folders asks the tree a fixed number of questions and
// inserts each sub-folder once, so it stays linear.
#include "ui/dir_browse.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "test_support.h"

using testing_support::MakeDir;
using testing_support::ScratchDir;

namespace {

struct MessageCounts {
  int lookups = 0;  // TVM_GETNEXTITEM and TVM_GETITEM
  int inserts = 0;
};
MessageCounts gCounts;
WNDPROC gTreeProc = nullptr;

LRESULT CALLBACK CountingTreeProc(HWND tree, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == TVM_GETNEXTITEM || message == TVM_GETITEMA || message == TVM_GETITEMW) ++gCounts.lookups;
  if (message == TVM_INSERTITEMA || message == TVM_INSERTITEMW) ++gCounts.inserts;
  return CallWindowProcA(gTreeProc, tree, message, wParam, lParam);
}

HTREEITEM Next(HWND tree, HTREEITEM item, WPARAM relation) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

std::string TextOfItem(HWND tree, HTREEITEM item) {
  char text[260] = {};
  TVITEMA query = {};
  query.mask = TVIF_TEXT;
  query.hItem = item;
  query.pszText = text;
  query.cchTextMax = sizeof text;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query));
  return text;
}

class ChooserTree : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCommonControls();
    parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | TVS_HASLINES | TVS_LINESATROOT, 0, 0, 300, 300, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDirTreeId)), nullptr, nullptr);
    ASSERT_NE(tree, nullptr);
    gTreeProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(tree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingTreeProc)));
  }
  void TearDown() override { DestroyWindow(parent); }

  ScratchDir scratch;
  HWND parent = nullptr;
  HWND tree = nullptr;
};

TEST_F(ChooserTree, ExpandingFiveThousandSubfoldersAsksTheTreeAFixedNumberOfTimes) {
  constexpr int kFolders = 5000;
  const std::string big = scratch.path() + "\\big";
  MakeDir(big);
  // A sub-folder that is also the next component of the initial path: it is
  // shown already and must not be inserted again.
  const std::string chainChild = "f02500";
  const auto folder = [&](int i) {
    char name[16];
    std::snprintf(name, sizeof name, "\\f%05d", i);
    return big + name;
  };
  for (int i = 0; i < kFolders; ++i) ASSERT_TRUE(CreateDirectoryA(folder(i).c_str(), nullptr)) << folder(i);
  FillDriveTree(tree, (big + "\\" + chainChild).c_str());

  // Down the chain to the item of `big`.
  HTREEITEM item = Next(tree, nullptr, TVGN_ROOT);
  while (item && TextOfItem(tree, item) != big.substr(0, 2)) item = Next(tree, item, TVGN_NEXT);
  ASSERT_NE(item, nullptr);
  for (HTREEITEM child; (child = Next(tree, item, TVGN_CHILD)) != nullptr && TextOfItem(tree, child) != chainChild;)
    item = child;
  ASSERT_EQ(TextOfItem(tree, Next(tree, item, TVGN_CHILD)), chainChild) << "the chain keeps the name as written";

  // Revealing the path expanded `big`; the user collapses it and opens it
  // again, and the chooser lists it as the tree is about to expand it.
  SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(item));
  gCounts = MessageCounts();
  const auto start = std::chrono::steady_clock::now();
  ExpandDirItem(tree, item);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("expanding %d sub-folders took %.3f s\n", kFolders, seconds);

  EXPECT_EQ(gCounts.inserts, kFolders - 1) << "every sub-folder but the one already shown is inserted once";
  EXPECT_LE(gCounts.lookups, 4) << "the lookups do not grow with the number of sub-folders";

  // All of them are there once, in byte order, the chain child among them.
  int shown = 0;
  std::string previous;
  for (HTREEITEM child = Next(tree, item, TVGN_CHILD); child; child = Next(tree, child, TVGN_NEXT), ++shown) {
    const std::string name = TextOfItem(tree, child);
    EXPECT_LT(previous, name);
    previous = name;
  }
  EXPECT_EQ(shown, kFolders);
  for (int i = 0; i < kFolders; ++i) RemoveDirectoryA(folder(i).c_str());
}

}  // namespace
