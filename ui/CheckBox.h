#pragma once
#include "ui/Control.h"

namespace ui {

// The framework's check box rule, kept here once: whenever the checked state really changes,
// from code or from the user, the click handler runs; setting the same state again runs nothing.
class CheckBox : public Control {
 public:
  using Control::Control;
  std::function<void()> onClick;

  bool checked() const { return checked_; }
  void setChecked(bool checked);
  // The user clicked the box: it toggles, which runs the handler through setChecked.
  void userClick();

 private:
  bool checked_ = false;
};

// A toggle switch: its state changes when the user presses it, then its click event follows.
// Unlike the check box, setting it from code runs no handler.
class Switch : public Control {
 public:
  using Control::Control;
  std::function<void()> onClick;

  bool on() const { return on_; }
  void setOn(bool on);
  void userClick();

 private:
  bool on_ = false;
};

}  // namespace ui
