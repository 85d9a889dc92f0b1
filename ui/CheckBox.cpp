#include "ui/CheckBox.h"

namespace ui {

void CheckBox::setChecked(bool checked) {
  if (checked_ == checked) return;
  checked_ = checked;
  changed();
  if (onClick) onClick();
}

void CheckBox::userClick() {
  if (!enabled()) return;
  setChecked(!checked_);
}

void Switch::setOn(bool on) {
  if (on_ == on) return;
  on_ = on;
  changed();
}

void Switch::userClick() {
  if (!enabled()) return;
  setOn(!on_);
  if (onClick) onClick();
}

}  // namespace ui
