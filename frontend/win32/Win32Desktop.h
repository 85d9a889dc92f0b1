#pragma once
// The desktop services of the Windows program with its window: those of the platform layer
// (message boxes, the save dialog, the clipboard, the browser), owned by the main window while it
// is shown, and the modal run of the device chooser.
#include <windows.h>

#include <map>

#include "platform/windows/WindowsDesktop.h"

namespace frontend::win32 {

class Win32Desktop : public platform::windows::WindowsDesktop {
 public:
  // Shows `dialog` modally: its owner takes no input, and the message loop runs (timers, device
  // reports, posted work) until the model hides the dialog.
  void showModal(ui::Form& dialog) override;

  // The window that renders a model window.
  void registerWindow(ui::Form& form, HWND hwnd);

 private:
  std::map<const ui::Form*, HWND> windows_;
};

}  // namespace frontend::win32
