#pragma once
// Modal boxes, the save dialog, the clipboard and the browser on Qt Widgets.
#include <QPointer>
#include <QWidget>
#include <map>

#include "platform/Desktop.h"

namespace frontend::qt {

class QtDesktop : public platform::Desktop {
 public:
  platform::BoxAnswer messageBox(const platform::MessageBoxRequest& request) override;
  void showError(const std::string& text) override;
  std::optional<std::string> saveFileDialog(const platform::SaveDialogRequest& request) override;
  bool setClipboardText(const std::string& text) override;
  void showModal(ui::Form& dialog) override;
  void openUrl(const std::string& url) override;

  // The widget that renders a model window, for modal showing and as the parent of boxes.
  void registerWindow(ui::Form& form, QWidget* widget) { windows_[&form] = widget; }
  void setMainWindow(QWidget* widget) { main_ = widget; }

 private:
  std::map<ui::Form*, QPointer<QWidget>> windows_;
  QPointer<QWidget> main_;
};

}  // namespace frontend::qt
