#pragma once
// The device chooser THID as a modal dialog. QtDesktop::showModal runs it; a click on an entry
// (or a selection moved by keyboard) is the selection step at once, and "OK" or any other way of
// closing it keeps the choice.
#include <QDialog>

#include "device/HidChooser.h"
#include "frontend/qt/Binding.h"
#include "frontend/qt/Design.h"

namespace frontend::qt {

class QtDesktop;

class HidDialog : public QDialog {
 public:
  HidDialog(device::THID& model, QtDesktop& desktop, QWidget* parent);
  void done(int result) override;

 private:
  void syncForm();

  device::THID& m_;
  Design design_;
  Bindings bindings_;
};

}  // namespace frontend::qt
