#include "frontend/win32/Dialogs.h"

#include <algorithm>

namespace frontend::win32 {
namespace {

constexpr DWORD kChooserStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kChooserExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
constexpr DWORD kToolStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kToolExStyle = WS_EX_TOPMOST | WS_EX_CONTROLPARENT;

int dpiOr(int dpi) { return dpi > 0 ? dpi : Design::dpiOf(nullptr); }

// `r` moved into `area` as far as it fits, its left and top edges kept inside.
RECT keptInside(RECT r, const RECT& area) {
  const LONG w = r.right - r.left, h = r.bottom - r.top;
  r.left = std::max(area.left, std::min(r.left, area.right - w));
  r.top = std::max(area.top, std::min(r.top, area.bottom - h));
  return {r.left, r.top, r.left + w, r.top + h};
}

// A window of `hwnd`'s size centred over `over`, on the monitor that shows `monitorOf`.
void centre(HWND hwnd, const RECT& over, HWND monitorOf, HWND insertAfter, UINT flags) {
  RECT r;
  GetWindowRect(hwnd, &r);
  const LONG w = r.right - r.left, h = r.bottom - r.top;
  const LONG x = (over.left + over.right - w) / 2, y = (over.top + over.bottom - h) / 2;
  const RECT placed = keptInside({x, y, x + w, y + h}, platform::windows::workAreaOf(monitorOf));
  SetWindowPos(hwnd, insertAfter, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | flags);
}

// A close message from outside to a window that the user cannot see (taskkill, an installer):
// the main window's close, which ends the program in order; the window itself stays.
void closeMainWindow(HWND main) {
  if (main) SendMessageW(main, WM_CLOSE, 0, 0);
}

}  // namespace

SIZE outerSize(SIZE client, DWORD style, DWORD exStyle, int dpi) {
  RECT r{0, 0, client.cx, client.cy};
  using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjust = reinterpret_cast<AdjustForDpi>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  if (!adjust || !adjust(&r, style, FALSE, exStyle, static_cast<UINT>(dpi))) AdjustWindowRectEx(&r, style, FALSE, exStyle);
  return {r.right - r.left, r.bottom - r.top};
}

void fitClient(HWND hwnd, SIZE client) {
  // The frame that Windows draws may differ from what it told beforehand (another dpi than the
  // system's): the client area is what counts, so measure and correct once.
  RECT outer, inner;
  GetWindowRect(hwnd, &outer);
  GetClientRect(hwnd, &inner);
  const int w = (outer.right - outer.left) + client.cx - inner.right;
  const int h = (outer.bottom - outer.top) + client.cy - inner.bottom;
  if (inner.right != client.cx || inner.bottom != client.cy)
    SetWindowPos(hwnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- The device chooser ------------------------------------------------------------------------
HidDialog::HidDialog(device::THID& model, Win32Desktop& desktop, HWND owner, int dpi)
    : m_(model), design_(dpiOr(dpi)) {
  const SIZE outer = outerSize(design_.size(layout::kChooserClient), kChooserStyle, kChooserExStyle, design_.dpi());
  // Placed each time it opens (syncForm): its owner may be hidden or minimized now.
  createOwn(kChooserStyle, kChooserExStyle, nullptr, {0, 0, outer.cx, outer.cy}, m_.form.caption(), owner);
  fitClient(hwnd(), design_.size(layout::kChooserClient));
  SendMessageW(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(design_.font()), FALSE);
  Label::Args text;
  text.place = {hwnd(), design_.rect(layout::kChooserText), design_.font(true)};
  text.centred = text.wrap = true;
  bindings_.label(m_.StaticText1, text);
  ListBox::Args list;
  list.place = {hwnd(), design_.rect(layout::kDevListBox), design_.font()};
  list.handCursor = true;
  bindings_.list(m_.DevListBox, list);
  Button::Args ok;
  ok.place = {hwnd(), design_.rect(layout::kChooserOk), design_.font()};
  ok.isDefault = true;
  bindings_.button(m_.Button1, ok);
  desktop.registerWindow(m_.form, hwnd());
  bindings_.observe(m_.form, [this] { syncForm(); });
}

HidDialog::~HidDialog() { m_.form.setObserver(nullptr); }

void HidDialog::syncForm() {
  setText(m_.form.caption());
  // Shown only through Win32Desktop::showModal; the model ends the dialog by hiding it.
  if (m_.form.visible() && !IsWindowVisible(hwnd())) {
    // Centred over its owner, as a dialog opens, on the owner's monitor; over that monitor's
    // work area when the owner is not on the screen.
    const HWND owner = GetWindow(hwnd(), GW_OWNER);
    RECT over = platform::windows::workAreaOf(owner);
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &over);
    centre(hwnd(), over, owner, nullptr, SWP_NOZORDER);
    ShowWindow(hwnd(), SW_SHOW);
    SetForegroundWindow(hwnd());
  } else if (!m_.form.visible() && IsWindowVisible(hwnd())) {
    ShowWindow(hwnd(), SW_HIDE);
  }
}

std::optional<LRESULT> HidDialog::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
  // The close box and Esc (IDCANCEL from the dialog keys) close the window in the model.
  if (msg == WM_CLOSE && !m_.form.visible()) {
    closeMainWindow(GetWindow(hwnd(), GW_OWNER));
    return 0;
  }
  if (msg == WM_CLOSE || (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL && lp == 0)) {
    if (m_.form.visible()) m_.form.userClose();
    return 0;
  }
  // Enter (IDOK from the dialog keys) presses the default button.
  if (msg == WM_COMMAND && LOWORD(wp) == IDOK && lp == 0) {
    m_.Button1.userClick();
    return 0;
  }
  return std::nullopt;
}

// ---- The countdown window ------------------------------------------------------------------------
ToolWindow::ToolWindow(watch::TTool& model, Win32Desktop& desktop, int dpi)
    : m_(model), desktop_(desktop), design_(dpiOr(dpi)) {
  const SIZE outer = outerSize(design_.size(layout::kToolClient), kToolStyle, kToolExStyle, design_.dpi());
  createOwn(kToolStyle, kToolExStyle, nullptr, {0, 0, outer.cx, outer.cy}, m_.form.caption());
  fitClient(hwnd(), design_.size(layout::kToolClient));
  SendMessageW(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(design_.font()), FALSE);
  Label::Args text;
  text.place = {hwnd(), design_.rect(layout::kToolText), design_.font()};
  text.centred = true;
  bindings_.label(m_.StaticText1, text);
  bindings_.progress(m_.ProgressBar1, {hwnd(), design_.rect(layout::kToolBar), nullptr});
  Button::Args cancel;
  cancel.place = {hwnd(), design_.rect(layout::kToolCancel), design_.font()};
  cancel.handCursor = true;
  bindings_.button(m_.BitBtn1, cancel);
  desktop.registerWindow(m_.form, hwnd());
  bindings_.observe(m_.form, [this] { syncForm(); });
}

ToolWindow::~ToolWindow() { m_.form.setObserver(nullptr); }

void ToolWindow::syncForm() {
  setText(m_.form.caption());
  if (m_.form.visible()) {
    if (!IsWindowVisible(hwnd())) {
      // Centred on the work area of the main window's monitor, where the user last saw the
      // program (also while it is hidden), above every other window while shown.
      const HWND main = desktop_.mainWindow();
      centre(hwnd(), platform::windows::workAreaOf(main), main, HWND_TOPMOST, SWP_SHOWWINDOW);
    }
    if (m_.form.raiseCount() != raiseCount_) SetForegroundWindow(hwnd());
  } else if (IsWindowVisible(hwnd())) {
    ShowWindow(hwnd(), SW_HIDE);
  }
  raiseCount_ = m_.form.raiseCount();
}

std::optional<LRESULT> ToolWindow::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      // The close box only hides the window, through the model; hidden, the window's close can
      // only come from outside.
      if (m_.form.visible())
        m_.form.userClose();
      else
        closeMainWindow(desktop_.mainWindow());
      return 0;
    case WM_COMMAND:
      // The cancel kind of button: Esc presses it, wherever the focus is in the window.
      if (LOWORD(wp) == IDCANCEL && lp == 0) {
        m_.BitBtn1.userClick();
        return 0;
      }
      break;
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace frontend::win32
