#include "frontend/win32/Wnd.h"

#include <commctrl.h>

#include <utility>

#include "platform/windows/Wide.h"

namespace frontend::win32 {
namespace {

constexpr wchar_t kProp[] = L"KorvelWnd";
constexpr wchar_t kClass[] = L"KorvelWindow";

void registerOwnClass(WNDPROC proc) {
  static bool done = false;
  if (done) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hInstance = Wnd::instance();
  wc.hIcon = LoadIconW(Wnd::instance(), MAKEINTRESOURCEW(1));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClass;
  RegisterClassExW(&wc);
  done = true;
}

}  // namespace

// The window being made by createOwn on this thread: its first messages come before
// CreateWindowEx returns.
thread_local Wnd* Wnd::creating_ = nullptr;

std::wstring wide(std::string_view text) { return platform::windows::widen(text); }
std::string utf8(std::wstring_view text) { return platform::windows::narrow(text); }

HINSTANCE Wnd::instance() { return GetModuleHandleW(nullptr); }

Wnd::~Wnd() {
  if (!hwnd_) return;
  HWND h = hwnd_;
  if (subclassed_) RemoveWindowSubclass(h, subclassProc, 0);
  RemovePropW(h, kProp);
  hwnd_ = nullptr;
  DestroyWindow(h);
}

Wnd* Wnd::fromHwnd(HWND hwnd) { return hwnd ? static_cast<Wnd*>(GetPropW(hwnd, kProp)) : nullptr; }

void Wnd::setVisible(bool visible) {
  if (this->visible() != visible) ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
}
bool Wnd::visible() const { return (GetWindowLongW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0; }
void Wnd::setEnabled(bool enabled) {
  if ((IsWindowEnabled(hwnd_) != FALSE) != enabled) EnableWindow(hwnd_, enabled);
}
void Wnd::setText(std::string_view text) {
  const std::wstring w = wide(text);
  if (utf8(std::wstring_view(w)) == this->text()) return;
  SetWindowTextW(hwnd_, w.c_str());
}
std::string Wnd::text() const {
  const int n = GetWindowTextLengthW(hwnd_);
  std::wstring w(static_cast<size_t>(n) + 1, L'\0');
  GetWindowTextW(hwnd_, w.data(), n + 1);
  w.resize(static_cast<size_t>(n));
  return utf8(w);
}
void Wnd::setBounds(const RECT& r) { MoveWindow(hwnd_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE); }
void Wnd::setFont(HFONT font) { SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE); }
void Wnd::toTop() { SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }

bool Wnd::createControl(const wchar_t* className, DWORD style, DWORD exStyle, HWND parent, const RECT& r,
                        std::string_view text, HFONT font) {
  hwnd_ = CreateWindowExW(exStyle, className, wide(text).c_str(), style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, r.left, r.top,
                          r.right - r.left, r.bottom - r.top, parent, nullptr, instance(), nullptr);
  if (!hwnd_) return false;
  SetPropW(hwnd_, kProp, this);
  subclassed_ = SetWindowSubclass(hwnd_, subclassProc, 0, reinterpret_cast<DWORD_PTR>(this)) != FALSE;
  if (font) setFont(font);
  return true;
}

bool Wnd::createOwn(DWORD style, DWORD exStyle, HWND parent, const RECT& r, std::string_view text, HWND owner) {
  registerOwnClass(ownProc);
  if (parent) style |= WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  creating_ = this;
  CreateWindowExW(exStyle, kClass, wide(text).c_str(), style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                  parent ? parent : owner, nullptr, instance(), nullptr);
  creating_ = nullptr;
  return hwnd_ != nullptr;
}

LRESULT CALLBACK Wnd::ownProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Wnd* self = fromHwnd(hwnd);
  if (!self && creating_) {
    self = std::exchange(creating_, nullptr);
    self->hwnd_ = hwnd;
    SetPropW(hwnd, kProp, self);
  }
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    RemovePropW(hwnd, kProp);
    self->hwnd_ = nullptr;
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  return self->route(msg, wp, lp, true);
}

LRESULT CALLBACK Wnd::subclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<Wnd*>(data);
  if (msg == WM_NCDESTROY) {
    RemoveWindowSubclass(hwnd, subclassProc, 0);
    RemovePropW(hwnd, kProp);
    self->hwnd_ = nullptr;
    return DefSubclassProc(hwnd, msg, wp, lp);
  }
  return self->route(msg, wp, lp, false);
}

LRESULT Wnd::route(UINT msg, WPARAM wp, LPARAM lp, bool own) {
  if (const std::optional<LRESULT> answer = onMessage(msg, wp, lp)) return *answer;
  // Esc asks the window to cancel, wherever the focus is in it, as in a dialog.
  if (msg == WM_KEYDOWN && wp == VK_ESCAPE) {
    SendMessageW(GetAncestor(hwnd_, GA_ROOT), WM_COMMAND, IDCANCEL, 0);
    return 0;
  }
  // Tab and Shift+Tab move the focus between the window's controls, as in a dialog. The program's
  // loop runs no dialog-key handling for its main window, so the controls do it themselves; the
  // tab character that the key leaves behind is dropped. A new window goes on top of its
  // siblings, so the controls lie in the reverse of their creation order, and the dialog's
  // "previous" item is the one created next.
  if (!own && msg == WM_KEYDOWN && wp == VK_TAB) {
    const BOOL backwards = GetKeyState(VK_SHIFT) < 0;
    if (HWND next = GetNextDlgTabItem(GetAncestor(hwnd_, GA_ROOT), hwnd_, !backwards)) SetFocus(next);
    return 0;
  }
  if (!own && msg == WM_CHAR && wp == L'\t') return 0;
  if (own) {
    if (const std::optional<LRESULT> answer = reflect(msg, wp, lp)) return *answer;
    return DefWindowProcW(hwnd_, msg, wp, lp);
  }
  return DefSubclassProc(hwnd_, msg, wp, lp);
}

LRESULT Wnd::callDefault(UINT msg, WPARAM wp, LPARAM lp) { return DefSubclassProc(hwnd_, msg, wp, lp); }

std::optional<LRESULT> reflect(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      if (Wnd* child = lp ? Wnd::fromHwnd(reinterpret_cast<HWND>(lp)) : nullptr) {
        child->onCommand(HIWORD(wp));
        return 0;
      }
      break;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lp);
      if (Wnd* child = header ? Wnd::fromHwnd(header->hwndFrom) : nullptr) return child->onNotify(header);
      break;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      if (Wnd* child = item ? Wnd::fromHwnd(item->hwndItem) : nullptr)
        if (child->onDrawItem(*item)) return TRUE;
      break;
    }
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace frontend::win32
