#include "ui/Form.h"

namespace ui {

void Form::setMinimized(bool minimized) {
  if (minimized_ == minimized) return;
  minimized_ = minimized;
  changed();
}

void Form::show() {
  const bool wasVisible = visible();
  ++raiseCount_;
  setVisible(true);
  changed();
  if (!wasVisible && onShow) onShow();
}

void Form::close() {
  if (onClose) onClose();
  hide();
}

void Form::userMinimize() {
  setMinimized(true);
  if (onMinimize) onMinimize();
}

void Form::setCloseCommand(bool offered) {
  if (closeCommand_ == offered) return;
  closeCommand_ = offered;
  changed();
}

void TrayIcon::setImageIndex(int index) {
  if (imageIndex_ == index) return;
  imageIndex_ = index;
  changed();
}

void TrayIcon::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  changed();
}

void TrayIcon::hideApplication(Form& mainForm, Application& app) {
  app.taskbarButton = false;
  mainForm.setMinimized(false);
  mainForm.hide();
}

void TrayIcon::showApplication(Form& mainForm, Application& app) {
  app.taskbarButton = true;
  mainForm.setMinimized(false);
  mainForm.show();
}

void TrayIcon::userDblClick() {
  if (onDblClick) onDblClick();
}

void TrayIcon::userMenuClick(const std::string& itemName) {
  for (MenuItem& item : menu)
    if (item.name == itemName) {
      if (item.onClick) item.onClick();
      return;
    }
}

}  // namespace ui
