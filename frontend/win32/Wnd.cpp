#include "frontend/win32/Wnd.h"

#include <utility>

#include "platform/windows/Wide.h"

namespace frontend::win32 {
namespace {

constexpr wchar_t kClass[] = L"KorvelWindow";

// Each window finds its object without asking the window server: a window property (and the
// common controls' SetWindowSubclass, which keeps its data in one) is a server round trip under
// Wine on every message. The own class keeps the object in its extra window bytes; a subclassed
// control in its user data, the one slot that system controls leave to the program.
constexpr int kSelfSlot = 0;
ATOM ownAtom = 0;

void registerOwnClass(WNDPROC proc) {
  if (ownAtom) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = Wnd::instance();
  wc.hIcon = LoadIconW(Wnd::instance(), MAKEINTRESOURCEW(1));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClass;
  ownAtom = RegisterClassExW(&wc);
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
  if (classProc_) {
    unsubclass();
  } else {
    SetWindowLongPtrW(h, kSelfSlot, 0);
  }
  hwnd_ = nullptr;
  DestroyWindow(h);
}

Wnd* Wnd::fromHwnd(HWND hwnd) {
  if (!hwnd) return nullptr;
  // Only a window of the own class or one this base subclassed holds an object in its slot.
  if (ownAtom && GetClassLongPtrW(hwnd, GCW_ATOM) == ownAtom)
    return reinterpret_cast<Wnd*>(GetWindowLongPtrW(hwnd, kSelfSlot));
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) == controlProc)
    return reinterpret_cast<Wnd*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return nullptr;
}

void Wnd::unsubclass() {
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(classProc_));
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
}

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
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  classProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(controlProc)));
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
  auto* self = reinterpret_cast<Wnd*>(GetWindowLongPtrW(hwnd, kSelfSlot));
  if (!self && creating_) {
    self = std::exchange(creating_, nullptr);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, kSelfSlot, reinterpret_cast<LONG_PTR>(self));
  }
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, kSelfSlot, 0);
    self->hwnd_ = nullptr;
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  return self->route(msg, wp, lp, true);
}

LRESULT CALLBACK Wnd::controlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<Wnd*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    const WNDPROC classProc = self->classProc_;
    self->unsubclass();
    self->hwnd_ = nullptr;
    return CallWindowProcW(classProc, hwnd, msg, wp, lp);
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
  return CallWindowProcW(classProc_, hwnd_, msg, wp, lp);
}

LRESULT Wnd::callDefault(UINT msg, WPARAM wp, LPARAM lp) { return CallWindowProcW(classProc_, hwnd_, msg, wp, lp); }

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
