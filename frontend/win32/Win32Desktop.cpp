#include "frontend/win32/Win32Desktop.h"

#include "ui/Form.h"

namespace frontend::win32 {

void Win32Desktop::registerWindow(ui::Form& form, HWND hwnd) { windows_[&form] = hwnd; }

void Win32Desktop::showModal(ui::Form& dialog) {
  auto it = windows_.find(&dialog);
  HWND window = it == windows_.end() ? nullptr : it->second;
  HWND ownerWindow = window ? GetWindow(window, GW_OWNER) : nullptr;
  const bool ownerWasEnabled = ownerWindow && IsWindowEnabled(ownerWindow);
  if (ownerWasEnabled) EnableWindow(ownerWindow, FALSE);
  dialog.show();
  MSG msg;
  while (dialog.visible()) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // The program ends while the dialog is open: the outer loop sees the quit too.
      PostQuitMessage(got == 0 ? static_cast<int>(msg.wParam) : 0);
      break;
    }
    if (window && IsDialogMessageW(window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The owner comes back before the dialog goes, so that the focus returns to it.
  if (ownerWasEnabled) EnableWindow(ownerWindow, TRUE);
  dialog.hide();
}

}  // namespace frontend::win32
