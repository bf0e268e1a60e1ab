#include "ui/layout.h"

#include <gtest/gtest.h>

namespace {

TEST(MiddleRow, ButtonsSitAtOneAndTwoThirds) {
  EXPECT_EQ(MiddleButtonX(514, kInstallShare), 287);
  EXPECT_EQ(MiddleButtonX(514, kReadmeShare), 118);
  // (600 - 8) x 0.66667 - 50 = 344.66..., truncated toward zero.
  EXPECT_EQ(MiddleButtonX(600, kInstallShare), 344);
}

// The chooser at its template size, 184 x 209 dialog units, in pixels.
DirBrowseLayout StartLayout() {
  DirBrowseLayout layout;
  layout.ok = {50, 306, 75, 23};
  layout.cancel = {150, 306, 75, 23};
  layout.tree = {11, 37, 255, 260};
  layout.edit = {11, 11, 255, 20};
  return layout;
}

TEST(DirBrowseLayout, ButtonsThirdsTreeAndEditKeepEqualMargins) {
  DirBrowseLayout next = LayOutDirBrowse(400, 500, StartLayout());
  EXPECT_EQ(next.ok.left, 400 / 3 - 37);
  EXPECT_EQ(next.cancel.left, 800 / 3 - 37);
  EXPECT_EQ(next.ok.top, 500 - 23 - 8);
  EXPECT_EQ(next.ok.width, 75);
  EXPECT_EQ(next.ok.height, 23);
  EXPECT_EQ(next.tree.left, 11);
  EXPECT_EQ(next.tree.top, 37);
  EXPECT_EQ(next.tree.width, 400 - 22);
  EXPECT_EQ(next.tree.height, next.ok.top - 11 - 37);
  EXPECT_EQ(next.edit.width, 400 - 22);
  EXPECT_EQ(next.edit.height, 20);
}

TEST(DirBrowseLayout, TooSmallStopsTheTreeFromChanging) {
  DirBrowseLayout start = StartLayout();
  // The tree's left (11) is not below 90 - 80; its top (37) is not below the
  // new OK top (60 - 23 - 8 = 29) minus 32.
  DirBrowseLayout next = LayOutDirBrowse(90, 60, start);
  EXPECT_EQ(next.tree.width, start.tree.width);
  EXPECT_EQ(next.tree.height, start.tree.height);
  EXPECT_EQ(next.edit.width, start.edit.width);
  EXPECT_EQ(next.ok.top, 29);
  // One pixel wider and the width follows again.
  EXPECT_EQ(LayOutDirBrowse(92, 60, start).tree.width, 92 - 22);
}

}  // namespace
