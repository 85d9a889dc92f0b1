#include "ui/Control.h"

namespace ui {

void Control::setCaption(std::string caption) {
  if (caption_ == caption) return;
  caption_ = std::move(caption);
  changed();
}

void Control::setVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  changed();
}

void Control::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  changed();
}

void Button::userClick() {
  if (enabled() && onClick) onClick();
}

void Image::userClick() {
  if (enabled() && onClick) onClick();
}

void Image::userDblClick() {
  if (enabled() && onDblClick) onDblClick();
}

}  // namespace ui
