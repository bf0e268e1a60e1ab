#include "ui/layout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MiddleRow, ButtonsSitAtOneAndTwoThirds) {
  EXPECT_EQ(MiddleButtonX(514, kInstallShare), 287);
  EXPECT_EQ(MiddleButtonX(514, kReadmeShare), 118);
  // (600 - 8) x 0.66667 - 50 = 344.66..., truncated toward zero.
  EXPECT_EQ(MiddleButtonX(600, kInstallShare), 344);
}

std::string Where(const ControlRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// Texts as the system's GUI font measures them under Wine at 96 dpi.
const ButtonTexts kTexts96 = {{30, 13}, {62, 13}, {99, 13}, {26, 13}};

TEST(MainWindow, At96DpiEveryControlHasItsClassicPlace) {
  const MainWindowLayout at = LayOutMainWindow(96, 514, kTexts96);
  EXPECT_EQ(Where(at.title), "8,4 498x20");
  EXPECT_EQ(Where(at.status), "8,24 498x264");
  EXPECT_EQ(Where(at.install), "287,290 100x20");
  EXPECT_EQ(Where(at.readme), "118,290 100x20");
  EXPECT_EQ(Where(at.close), Where(at.install)) << "Close takes Install's place";
  EXPECT_EQ(Where(at.directoryLabel), "8,310 320x20");
  EXPECT_EQ(Where(at.edit), "8,330 498x20");
  EXPECT_EQ(Where(at.progress), "78,290 364x20");
  // The one text that does not fit 100 pixels with its frame: the button
  // grows to the left and keeps its right margin.
  EXPECT_EQ(Where(at.changeDirectory), "391,310 115x20");
  EXPECT_EQ(MainWindowSize(96).width, 520);
  EXPECT_EQ(MainWindowSize(96).height, 380);
}

TEST(MainWindow, GrowsWithTheDpiAndFitsLongerTexts) {
  const ButtonTexts texts120 = {{38, 16}, {78, 16}, {125, 16}, {33, 16}};
  const MainWindowLayout at = LayOutMainWindow(120, 644, texts120);
  EXPECT_EQ(MainWindowSize(120).width, 650);
  EXPECT_EQ(MainWindowSize(120).height, 475);
  EXPECT_EQ(Where(at.readme), "149,363 125x25");
  EXPECT_EQ(Where(at.edit), "10,413 624x25");
  EXPECT_EQ(Where(at.changeDirectory), "493,388 141x25");
  // A middle button whose text is long stays centred on its third.
  ButtonTexts wide = kTexts96;
  wide.readme = {120, 13};
  const ControlRect readme = LayOutMainWindow(96, 514, wide).readme;
  EXPECT_EQ(readme.width, 136);
  EXPECT_EQ(readme.left + readme.width / 2, MiddleButtonX(514, kReadmeShare) + 50);
  // A tall font makes the buttons taller.
  ButtonTexts tall = kTexts96;
  tall.install = {30, 20};
  EXPECT_EQ(LayOutMainWindow(96, 514, tall).install.height, 26);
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
