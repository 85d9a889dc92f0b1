#include "frontend/win32/Win32Desktop.h"

#include <commdlg.h>
#include <shellapi.h>

#include <cstring>
#include <vector>

#include "frontend/win32/Wnd.h"
#include "ui/Form.h"

namespace frontend::win32 {

HWND Win32Desktop::owner() const { return main_ && IsWindowVisible(main_) ? main_ : nullptr; }

UINT Win32Desktop::boxStyle(const platform::MessageBoxRequest& r) {
  UINT style = MB_TASKMODAL;
  switch (r.icon) {
    case platform::BoxIcon::Information: style |= MB_ICONINFORMATION; break;
    case platform::BoxIcon::Question: style |= MB_ICONQUESTION; break;
    case platform::BoxIcon::Warning: style |= MB_ICONWARNING; break;
    case platform::BoxIcon::Error: style |= MB_ICONERROR; break;
  }
  if (r.buttons == platform::BoxButtons::YesNo) {
    style |= MB_YESNO;
    if (r.defaultButton == platform::BoxAnswer::No) style |= MB_DEFBUTTON2;
  } else {
    style |= MB_OK;
  }
  return style;
}

platform::BoxAnswer Win32Desktop::messageBox(const platform::MessageBoxRequest& r) {
  // MessageBoxW runs its own message loop: timers and posted work go on while it is open.
  const int answer = MessageBoxW(owner(), wide(r.text).c_str(), wide(r.caption).c_str(), boxStyle(r));
  if (r.buttons == platform::BoxButtons::Ok) return platform::BoxAnswer::Ok;
  return answer == IDYES ? platform::BoxAnswer::Yes : platform::BoxAnswer::No;
}

void Win32Desktop::showError(const std::string& text) {
  MessageBoxW(owner(), wide(text).c_str(), L"Korvel", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

std::optional<std::string> Win32Desktop::saveFileDialog(const platform::SaveDialogRequest& r) {
  // The filter: one entry, an empty description and the pattern.
  std::wstring filter = L"";
  filter.push_back(L'\0');
  filter += wide(r.filter);
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  std::vector<wchar_t> file(32768, L'\0');
  const std::wstring initial = wide(r.initialName);
  std::memcpy(file.data(), initial.c_str(), std::min(initial.size(), file.size() - 1) * sizeof(wchar_t));
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner();
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  // No default extension and no question before replacing a file: the name exactly as chosen.
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (!GetSaveFileNameW(&ofn)) return std::nullopt;
  return utf8(file.data());
}

bool Win32Desktop::setClipboardText(const std::string& text) {
  if (!OpenClipboard(main_)) return false;
  EmptyClipboard();
  const std::wstring w = wide(text);
  const size_t bytes = (w.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  bool ok = false;
  if (memory) {
    if (void* p = GlobalLock(memory)) {
      std::memcpy(p, w.c_str(), bytes);
      GlobalUnlock(memory);
      ok = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    }
    if (!ok) GlobalFree(memory);
  }
  CloseClipboard();
  return ok;
}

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

void Win32Desktop::openUrl(const std::string& url) {
  ShellExecuteW(nullptr, L"open", wide(url).c_str(), nullptr, nullptr, SW_SHOW);
}

}  // namespace frontend::win32
