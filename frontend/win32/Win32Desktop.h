#pragma once
// The desktop services of the Windows program: MessageBoxW for the questions, notes and errors,
// GetSaveFileNameW for the statistics export, the clipboard as Unicode text, ShellExecuteW "open"
// for the web addresses, and the modal run of the device chooser.
#include <windows.h>

#include <map>

#include "platform/Desktop.h"

namespace frontend::win32 {

class Win32Desktop : public platform::Desktop {
 public:
  platform::BoxAnswer messageBox(const platform::MessageBoxRequest& request) override;
  void showError(const std::string& text) override;
  std::optional<std::string> saveFileDialog(const platform::SaveDialogRequest& request) override;
  bool setClipboardText(const std::string& text) override;
  // Shows `dialog` modally: its owner takes no input, and the message loop runs (timers, device
  // reports, posted work) until the model hides the dialog.
  void showModal(ui::Form& dialog) override;
  void openUrl(const std::string& url) override;

  // The window that renders a model window; the main window owns the boxes while it is shown.
  void registerWindow(ui::Form& form, HWND hwnd);
  void setMainWindow(HWND hwnd) { main_ = hwnd; }

  // The MessageBoxW style of a request: icon, buttons and default button.
  static UINT boxStyle(const platform::MessageBoxRequest& request);

 private:
  HWND owner() const;

  HWND main_ = nullptr;
  std::map<const ui::Form*, HWND> windows_;
};

}  // namespace frontend::win32
