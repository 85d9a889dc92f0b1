#include "platform/windows/WindowsDesktop.h"

#include <windows.h>
// After windows.h:
#include <commdlg.h>
#include <shellapi.h>

#include <cstring>

#include "platform/windows/Wide.h"
#include "ui/Form.h"

namespace platform::windows {

BoxAnswer WindowsDesktop::messageBox(const MessageBoxRequest& request) {
  UINT flags = MB_TASKMODAL;
  switch (request.icon) {
    case BoxIcon::Information: flags |= MB_ICONINFORMATION; break;
    case BoxIcon::Question: flags |= MB_ICONQUESTION; break;
    case BoxIcon::Warning: flags |= MB_ICONWARNING; break;
    case BoxIcon::Error: flags |= MB_ICONERROR; break;
  }
  if (request.buttons == BoxButtons::YesNo) {
    flags |= MB_YESNO;
    if (request.defaultButton == BoxAnswer::No) flags |= MB_DEFBUTTON2;
  }
  const int answer = MessageBoxW(GetActiveWindow(), widen(request.text).c_str(), widen(request.caption).c_str(), flags);
  if (answer == IDYES) return BoxAnswer::Yes;
  if (answer == IDNO) return BoxAnswer::No;
  return request.buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
}

void WindowsDesktop::showError(const std::string& text) {
  MessageBoxW(GetActiveWindow(), widen(text).c_str(), L"Korvel", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

std::optional<std::string> WindowsDesktop::saveFileDialog(const SaveDialogRequest& request) {
  std::wstring file = widen(request.initialName);
  file.resize(32768, L'\0');
  // The filter is pairs of a shown text and a pattern, each ended by a null, the list by two.
  const std::wstring pattern = widen(request.filter);
  std::wstring filter = pattern + L'\0' + pattern + L'\0' + L'\0';
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetActiveWindow();
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (!GetSaveFileNameW(&ofn)) return std::nullopt;
  return narrow(file.c_str());
}

bool WindowsDesktop::setClipboardText(const std::string& text) {
  const std::wstring wide = widen(text);
  if (!OpenClipboard(nullptr)) return false;
  bool ok = EmptyClipboard();
  const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = ok ? GlobalAlloc(GMEM_MOVEABLE, bytes) : nullptr;
  if (memory) {
    std::memcpy(GlobalLock(memory), wide.c_str(), bytes);
    GlobalUnlock(memory);
    ok = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!ok) GlobalFree(memory);  // the clipboard owns it only when it took it
  } else {
    ok = false;
  }
  CloseClipboard();
  return ok;
}

void WindowsDesktop::showModal(ui::Form& dialog) { dialog.hide(); }

void WindowsDesktop::openUrl(const std::string& url) {
  ShellExecuteW(nullptr, L"open", widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace platform::windows
