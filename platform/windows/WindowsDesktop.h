#pragma once
// The desktop services of the Windows programs: MessageBoxW for the questions, notes and errors
// (it runs its own message loop, so timers and device reports go on), GetSaveFileNameW for the
// statistics export, the clipboard as Unicode text and ShellExecuteW "open" for the web addresses.
// Without a window of the program's own, a modal form is hidden at once; the window front end
// (frontend/win32) runs it, and gives its main window as the owner of the boxes.
#include <windows.h>

#include <string>

#include "platform/Desktop.h"

namespace platform::windows {

// The work area of the monitor that shows `window`, or that showed it last when it is hidden or
// minimized; the primary monitor's for none.
RECT workAreaOf(HWND window);

class WindowsDesktop : public Desktop {
 public:
  BoxAnswer messageBox(const MessageBoxRequest& request) override;
  void showError(const std::string& text) override;
  std::optional<std::string> saveFileDialog(const SaveDialogRequest& request) override;
  bool setClipboardText(const std::string& text) override;
  void showModal(ui::Form& dialog) override;
  void openUrl(const std::string& url) override;

  // The window that owns the boxes, the file dialog and the clipboard while it is shown; hidden,
  // its monitor is still the one where the boxes open.
  void setMainWindow(HWND hwnd) { main_ = hwnd; }
  HWND mainWindow() const { return main_; }

  // The MessageBoxW style of a request: icon, buttons and default button.
  static UINT boxStyle(const MessageBoxRequest& request);

 private:
  HWND owner() const;
  // A box as MessageBoxW shows it, centred on the main window's monitor.
  int box(const std::wstring& text, const std::wstring& caption, UINT style) const;

  HWND main_ = nullptr;
};

}  // namespace platform::windows
