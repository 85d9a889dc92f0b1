#pragma once
// The desktop services of the Windows programs: MessageBoxW for the questions, notes and errors
// (it runs its own message loop, so timers and device reports go on), GetSaveFileNameW for the
// statistics export, the clipboard as Unicode text and ShellExecuteW "open" for the web addresses.
// Without a window of the program's own, a modal form is hidden at once; the window front end
// (frontend/win32) runs it, and gives its main window as the owner of the boxes.
#include <windows.h>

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

  // The window that owns the boxes, the file dialog and the clipboard while it is shown.
  void setMainWindow(HWND hwnd) { main_ = hwnd; }

  // The MessageBoxW style of a request: icon, buttons and default button.
  static UINT boxStyle(const MessageBoxRequest& request);

 private:
  HWND owner() const;

  HWND main_ = nullptr;
};

}  // namespace platform::windows
