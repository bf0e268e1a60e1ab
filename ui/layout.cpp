#include "ui/layout.h"

int32_t MiddleButtonX(int32_t clientWidth, float share, int32_t width, int32_t margin) {
  // volatile rounds every step to single precision; on the x87 unit of the
  // 32-bit build an unrounded product could land on the other side of a pixel.
  volatile float usable = static_cast<float>(clientWidth - margin);
  volatile float centre = usable * share;
  volatile float left = centre - static_cast<float>(width / 2);
  return static_cast<int32_t>(left);
}

int32_t ScaleToDpi(int32_t basePixels, int32_t dpi) {
  if (dpi <= 0) dpi = kBaseDpi;
  const int64_t scaled = static_cast<int64_t>(basePixels) * dpi;
  return static_cast<int32_t>((scaled + (scaled >= 0 ? kBaseDpi / 2 : -kBaseDpi / 2)) / kBaseDpi);
}

WindowSize MainWindowSize(int32_t dpi) { return {ScaleToDpi(520, dpi), ScaleToDpi(380, dpi)}; }

namespace {

// Room a push button needs around its text: its border, its raised edge and
// the focus rectangle with a gap on either side. The frame is drawn in whole
// pixels whatever the dpi, so this does not scale.
constexpr int32_t kButtonTextRoomX = 16;
constexpr int32_t kButtonTextRoomY = 6;

// A button's size: the classic one, or larger where its text needs it.
ControlRect FitButton(int32_t dpi, int32_t baseWidth, int32_t baseHeight, const TextExtent& text) {
  ControlRect button = {};
  const int32_t width = ScaleToDpi(baseWidth, dpi);
  const int32_t height = ScaleToDpi(baseHeight, dpi);
  button.width = text.width + kButtonTextRoomX > width ? text.width + kButtonTextRoomX : width;
  button.height = text.height + kButtonTextRoomY > height ? text.height + kButtonTextRoomY : height;
  return button;
}

ControlRect At(int32_t dpi, int32_t left, int32_t top, int32_t width, int32_t height) {
  return {ScaleToDpi(left, dpi), ScaleToDpi(top, dpi), width, height};
}

ControlRect MiddleButton(int32_t dpi, int32_t clientWidth, float share, const TextExtent& text) {
  ControlRect button = FitButton(dpi, kMiddleButtonWidth, 20, text);
  button.left = MiddleButtonX(clientWidth, share, button.width, ScaleToDpi(8, dpi));
  button.top = ScaleToDpi(290, dpi);
  return button;
}

}  // namespace

MainWindowLayout LayOutMainWindow(int32_t dpi, int32_t clientWidth, const ButtonTexts& texts) {
  const int32_t margin = ScaleToDpi(8, dpi);
  const int32_t fullWidth = clientWidth - 2 * margin;
  MainWindowLayout layout = {};
  layout.title = At(dpi, 8, 4, fullWidth, ScaleToDpi(20, dpi));
  layout.status = At(dpi, 8, 24, fullWidth, ScaleToDpi(264, dpi));
  layout.install = MiddleButton(dpi, clientWidth, kInstallShare, texts.install);
  layout.readme = MiddleButton(dpi, clientWidth, kReadmeShare, texts.readme);
  layout.close = MiddleButton(dpi, clientWidth, kInstallShare, texts.close);
  layout.directoryLabel = At(dpi, 8, 310, ScaleToDpi(320, dpi), ScaleToDpi(20, dpi));
  layout.changeDirectory = FitButton(dpi, 100, 20, texts.changeDirectory);
  layout.changeDirectory.left = clientWidth - margin - layout.changeDirectory.width;
  layout.changeDirectory.top = ScaleToDpi(310, dpi);
  layout.edit = At(dpi, 8, 330, fullWidth, ScaleToDpi(20, dpi));
  // The bar takes the middle row while its buttons are hidden.
  const int32_t barLeft = ScaleToDpi(78, dpi);
  layout.progress = At(dpi, 78, 290, ScaleToDpi(442, dpi) - barLeft, ScaleToDpi(20, dpi));
  return layout;
}

namespace {

ControlRect PlaceButton(ControlRect button, int32_t clientWidth, int32_t clientHeight, int32_t slot) {
  button.left = clientWidth * slot / 3 - button.width / 2;
  button.top = clientHeight - button.height - 8;
  return button;
}

ControlRect Widen(ControlRect control, int32_t clientWidth) {
  if (control.left < clientWidth - 80) control.width = clientWidth - 2 * control.left;
  return control;
}

}  // namespace

DirBrowseLayout LayOutDirBrowse(int32_t clientWidth, int32_t clientHeight, const DirBrowseLayout& current) {
  DirBrowseLayout next = current;
  next.ok = PlaceButton(current.ok, clientWidth, clientHeight, 1);
  next.cancel = PlaceButton(current.cancel, clientWidth, clientHeight, 2);
  next.tree = Widen(current.tree, clientWidth);
  // The gap above the buttons equals the tree's left margin.
  if (next.tree.top < next.ok.top - 32) next.tree.height = next.ok.top - next.tree.left - next.tree.top;
  next.edit = Widen(current.edit, clientWidth);
  return next;
}
