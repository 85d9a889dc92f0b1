#include "platform/windows/WindowsDesktop.h"

// After windows.h:
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/windows/Wide.h"
#include "ui/Form.h"

namespace platform::windows {

HWND WindowsDesktop::owner() const { return main_ && IsWindowVisible(main_) ? main_ : nullptr; }

UINT WindowsDesktop::boxStyle(const MessageBoxRequest& r) {
  UINT style = MB_TASKMODAL;
  switch (r.icon) {
    case BoxIcon::Information: style |= MB_ICONINFORMATION; break;
    case BoxIcon::Question: style |= MB_ICONQUESTION; break;
    case BoxIcon::Warning: style |= MB_ICONWARNING; break;
    case BoxIcon::Error: style |= MB_ICONERROR; break;
  }
  if (r.buttons == BoxButtons::YesNo) {
    style |= MB_YESNO;
    if (r.defaultButton == BoxAnswer::No) style |= MB_DEFBUTTON2;
  } else {
    style |= MB_OK;
  }
  return style;
}

BoxAnswer WindowsDesktop::messageBox(const MessageBoxRequest& r) {
  // MessageBoxW runs its own message loop: timers and posted work go on while it is open.
  const int answer = MessageBoxW(owner(), widen(r.text).c_str(), widen(r.caption).c_str(), boxStyle(r));
  if (r.buttons == BoxButtons::Ok) return BoxAnswer::Ok;
  return answer == IDYES ? BoxAnswer::Yes : BoxAnswer::No;
}

void WindowsDesktop::showError(const std::string& text) {
  MessageBoxW(owner(), widen(text).c_str(), L"Korvel", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

std::optional<std::string> WindowsDesktop::saveFileDialog(const SaveDialogRequest& r) {
  // The filter: one entry, an empty description and the pattern.
  std::wstring filter = L"";
  filter.push_back(L'\0');
  filter += widen(r.filter);
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  std::vector<wchar_t> file(32768, L'\0');
  const std::wstring initial = widen(r.initialName);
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
  return narrow(file.data());
}

bool WindowsDesktop::setClipboardText(const std::string& text) {
  if (!OpenClipboard(main_)) return false;
  EmptyClipboard();
  const std::wstring w = widen(text);
  const size_t bytes = (w.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  bool ok = false;
  if (memory) {
    if (void* p = GlobalLock(memory)) {
      std::memcpy(p, w.c_str(), bytes);
      GlobalUnlock(memory);
      ok = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    }
    if (!ok) GlobalFree(memory);  // the clipboard owns it only when it took it
  }
  CloseClipboard();
  return ok;
}

void WindowsDesktop::showModal(ui::Form& dialog) { dialog.hide(); }

void WindowsDesktop::openUrl(const std::string& url) {
  ShellExecuteW(nullptr, L"open", widen(url).c_str(), nullptr, nullptr, SW_SHOW);
}

}  // namespace platform::windows
