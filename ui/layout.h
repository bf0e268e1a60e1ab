// Pixel geometry of the main window's middle row and of the folder chooser.
#pragma once

#include <cstdint>

// The middle-row buttons sit at two thirds (Install) and one third (View
// Readme) of the usable width, centred on those points.
constexpr float kInstallShare = 0.66667f;
constexpr float kReadmeShare = 0.3333f;
constexpr int32_t kMiddleButtonWidth = 100;

// Left edge of a 100-pixel button centred at `share` of (clientWidth - 8).
int32_t MiddleButtonX(int32_t clientWidth, float share);

struct ControlRect {
  int32_t left, top, width, height;
};

// The chooser's controls in client pixels.
struct DirBrowseLayout {
  ControlRect ok, cancel, tree, edit;
};

// The chooser's layout for a new client size: OK and Cancel keep their size
// and sit at one and two thirds of the width, 8 pixels above the bottom; the
// tree and the edit box keep their left and top and grow to equal margins, as
// long as there is room for it.
DirBrowseLayout LayOutDirBrowse(int32_t clientWidth, int32_t clientHeight, const DirBrowseLayout& current);
