// Pixel geometry of the main window and of the folder chooser.
#pragma once

#include <cstdint>

// The middle-row buttons sit at two thirds (Install) and one third (View
// Readme) of the usable width, centred on those points.
constexpr float kInstallShare = 0.66667f;
constexpr float kReadmeShare = 0.3333f;
constexpr int32_t kMiddleButtonWidth = 100;

// Left edge of a button `width` pixels wide centred at `share` of
// (clientWidth - margin), the margin being 8 pixels at 96 dpi.
int32_t MiddleButtonX(int32_t clientWidth, float share, int32_t width = kMiddleButtonWidth, int32_t margin = 8);

struct ControlRect {
  int32_t left, top, width, height;
};

// The main window's numbers are pixels at 96 dots per inch; on a screen with
// more, the window and every control grow in proportion (as the system font
// does), rounded to the nearest pixel.
constexpr int32_t kBaseDpi = 96;
int32_t ScaleToDpi(int32_t basePixels, int32_t dpi);

// The main window's outer size (frame included) at `dpi`.
struct WindowSize {
  int32_t width, height;
};
WindowSize MainWindowSize(int32_t dpi);

// How much room a button's text takes in its font, in pixels.
struct TextExtent {
  int32_t width, height;
};

// The measured texts of the window's buttons.
struct ButtonTexts {
  TextExtent install, readme, changeDirectory, close;
};

// Every control of the main window, and the progress bar, in client pixels.
struct MainWindowLayout {
  ControlRect title, status, install, readme, directoryLabel, changeDirectory, edit, close, progress;
};

// The main window for a client width and its buttons' texts. At 96 dpi with
// texts that fit every control has its classic place and size; a button whose
// text (with the room its frame and focus rectangle take) does not fit grows:
// the middle row's stay centred on their thirds, Change Directory keeps its
// right margin. Close sits in Install's place, which it never shares.
MainWindowLayout LayOutMainWindow(int32_t dpi, int32_t clientWidth, const ButtonTexts& texts);

// The chooser's controls in client pixels.
struct DirBrowseLayout {
  ControlRect ok, cancel, tree, edit;
};

// The chooser's layout for a new client size: OK and Cancel keep their size
// and sit at one and two thirds of the width, 8 pixels above the bottom; the
// tree and the edit box keep their left and top and grow to equal margins, as
// long as there is room for it.
DirBrowseLayout LayOutDirBrowse(int32_t clientWidth, int32_t clientHeight, const DirBrowseLayout& current);
