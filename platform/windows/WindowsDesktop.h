#pragma once
// The desktop services that need no window of the program's own: message boxes (which run their
// own message loop, so timers and device reports go on), the clipboard and the browser. The file
// dialog is the common one; a modal form needs the window front end and is hidden at once here.
#include "platform/Desktop.h"

namespace platform::windows {

class WindowsDesktop : public Desktop {
 public:
  BoxAnswer messageBox(const MessageBoxRequest& request) override;
  void showError(const std::string& text) override;
  std::optional<std::string> saveFileDialog(const SaveDialogRequest& request) override;
  bool setClipboardText(const std::string& text) override;
  void showModal(ui::Form& dialog) override;
  void openUrl(const std::string& url) override;
};

}  // namespace platform::windows
