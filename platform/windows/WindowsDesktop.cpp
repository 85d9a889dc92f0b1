#include "platform/windows/WindowsDesktop.h"

// After windows.h:
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/windows/LateBound.h"
#include "platform/windows/Wide.h"
#include "ui/Form.h"

namespace platform::windows {

namespace {

// Where the boxes of the running MessageBoxW calls of this thread go: a box has no owner while
// the main window is hidden, and Windows would then put it on the primary monitor, away from
// where the user last saw the program. A CBT hook sees the box before it shows and moves it once.
thread_local std::vector<RECT> boxAreas;
thread_local HHOOK boxHook = nullptr;
constexpr wchar_t kPlacedProp[] = L"KorvelBoxPlaced";

LRESULT CALLBACK placeBox(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_ACTIVATE && !boxAreas.empty()) {
    const HWND box = reinterpret_cast<HWND>(wp);
    wchar_t cls[16] = {};
    GetClassNameW(box, cls, 16);
    // The dialog class of message boxes, each moved once: the user may move it afterwards.
    if (std::wcscmp(cls, L"#32770") == 0 && !GetPropW(box, kPlacedProp)) {
      SetPropW(box, kPlacedProp, reinterpret_cast<HANDLE>(1));
      const RECT& area = boxAreas.back();
      RECT r;
      GetWindowRect(box, &r);
      const LONG w = r.right - r.left, h = r.bottom - r.top;
      SetWindowPos(box, nullptr, std::max(area.left, (area.left + area.right - w) / 2),
                   std::max(area.top, (area.top + area.bottom - h) / 2), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return CallNextHookEx(boxHook, code, wp, lp);
}

}  // namespace

RECT workAreaOf(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  // A minimized window counts where it is restored to.
  const HMONITOR monitor = MonitorFromWindow(window, window ? MONITOR_DEFAULTTONEAREST : MONITOR_DEFAULTTOPRIMARY);
  if (monitor && GetMonitorInfoW(monitor, &info)) return info.rcWork;
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

HWND WindowsDesktop::owner() const { return main_ && IsWindowVisible(main_) ? main_ : nullptr; }

int WindowsDesktop::box(const std::wstring& text, const std::wstring& caption, UINT style) const {
  if (!main_) return MessageBoxW(nullptr, text.c_str(), caption.c_str(), style);
  // Nested boxes (one opened by a timer while another is open) each keep their own area.
  boxAreas.push_back(workAreaOf(main_));
  if (!boxHook) boxHook = SetWindowsHookExW(WH_CBT, placeBox, nullptr, GetCurrentThreadId());
  const int answer = MessageBoxW(owner(), text.c_str(), caption.c_str(), style);
  boxAreas.pop_back();
  if (boxAreas.empty() && boxHook) {
    UnhookWindowsHookEx(boxHook);
    boxHook = nullptr;
  }
  return answer;
}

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
  const int answer = box(widen(r.text), widen(r.caption), boxStyle(r));
  if (r.buttons == BoxButtons::Ok) return BoxAnswer::Ok;
  return answer == IDYES ? BoxAnswer::Yes : BoxAnswer::No;
}

void WindowsDesktop::showError(const std::string& text) {
  box(widen(text), L"Korvel", MB_OK | MB_ICONERROR | MB_TASKMODAL);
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
  static auto* const getSaveFileName = lateBound<decltype(GetSaveFileNameW)>(L"comdlg32.dll", "GetSaveFileNameW");
  if (!getSaveFileName || !getSaveFileName(&ofn)) return std::nullopt;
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
  static auto* const shellExecute = lateBound<decltype(ShellExecuteW)>(L"shell32.dll", "ShellExecuteW");
  if (shellExecute) shellExecute(nullptr, L"open", widen(url).c_str(), nullptr, nullptr, SW_SHOW);
}

}  // namespace platform::windows
