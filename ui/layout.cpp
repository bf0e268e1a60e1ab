#include "ui/layout.h"

int32_t MiddleButtonX(int32_t clientWidth, float share) {
  // volatile rounds every step to single precision; on the x87 unit of the
  // 32-bit build an unrounded product could land on the other side of a pixel.
  volatile float usable = static_cast<float>(clientWidth - 8);
  volatile float centre = usable * share;
  volatile float left = centre - static_cast<float>(kMiddleButtonWidth / 2);
  return static_cast<int32_t>(left);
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
