#pragma once
// A toggle switch with its caption above it. Its state is what the model says (setOn); pressing
// it only reports the press.
#include <QAbstractButton>

namespace frontend::qt {

class ToggleSwitch : public QAbstractButton {
 public:
  explicit ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {}
  bool on() const { return on_; }
  void setOn(bool on) {
    on_ = on;
    update();
  }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool on_ = false;
};

}  // namespace frontend::qt
