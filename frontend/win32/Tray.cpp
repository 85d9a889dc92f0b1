#include "frontend/win32/Tray.h"

#include <shellapi.h>

#include <cwchar>

#include "platform/windows/LateBound.h"

namespace frontend::win32 {
namespace {
constexpr UINT kIconId = 1;
}

Tray::NotifyIcon Tray::systemArea() {
  return [](DWORD message, NOTIFYICONDATAW* data) {
    static auto* const notifyIcon =
        platform::windows::lateBound<decltype(Shell_NotifyIconW)>(L"shell32.dll", "Shell_NotifyIconW");
    return notifyIcon && notifyIcon(message, data);
  };
}

Tray::Tray(ui::TrayIcon& model, std::function<void()> onAvailabilityChanged, std::function<void()> onClose,
           NotifyIcon notify)
    : model_(model),
      onAvailabilityChanged_(std::move(onAvailabilityChanged)),
      onClose_(std::move(onClose)),
      notify_(std::move(notify)),
      design_(Design::dpiOf(nullptr)) {
  taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
  createOwn(WS_POPUP, WS_EX_TOOLWINDOW, nullptr, {0, 0, 0, 0}, "Korvel tray");
  // No call back from here: the owner is still being made and learns the answer from available().
  update();
}

Tray::~Tray() { remove(); }

NOTIFYICONDATAW Tray::data() const {
  NOTIFYICONDATAW d{};
  d.cbSize = sizeof d;
  d.hWnd = hwnd();
  d.uID = kIconId;
  d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  d.uCallbackMessage = kCallback;
  // The image list holds two pictures; any other index shows the icon's own picture.
  const int image = model_.imageIndex();
  const int id = image == 0 ? pictures::kRedEmblemId : image == 1 ? pictures::kGreenEmblemId : pictures::kProgramIconId;
  const int size = image == 0 || image == 1 ? layout::kTrayImage : layout::kProgramIcon;
  d.hIcon = design_.icon(id, size);
  const std::wstring hint = wide(model_.hint());
  wcsncpy(d.szTip, hint.c_str(), std::size(d.szTip) - 1);
  return d;
}

std::wstring Tray::hint() const { return data().szTip; }
HICON Tray::image() const { return data().hIcon; }

bool Tray::add() {
  NOTIFYICONDATAW d = data();
  const bool was = added_;
  added_ = notify_(NIM_ADD, &d) != FALSE || notify_(NIM_MODIFY, &d) != FALSE;
  remember(d);
  return was != added_;
}

bool Tray::remove() {
  if (!added_) return false;
  NOTIFYICONDATAW d{};
  d.cbSize = sizeof d;
  d.hWnd = hwnd();
  d.uID = kIconId;
  notify_(NIM_DELETE, &d);
  added_ = false;
  remember(NOTIFYICONDATAW{});
  return true;
}

bool Tray::update() {
  if (!model_.active()) return remove();
  if (!added_) return add();
  NOTIFYICONDATAW d = data();
  if (d.hIcon == shownIcon_ && shownTip_ == d.szTip) return false;
  if (notify_(NIM_MODIFY, &d) == FALSE) return add();
  remember(d);
  return false;
}

void Tray::remember(const NOTIFYICONDATAW& shown) {
  shownIcon_ = shown.hIcon;
  shownTip_ = shown.szTip;
}

void Tray::repaint() {
  if (update() && onAvailabilityChanged_) onAvailabilityChanged_();
}

void Tray::openMenu(POINT screen) {
  HMENU menu = CreatePopupMenu();
  UINT id = 1;
  for (const ui::TrayIcon::MenuItem& item : model_.menu) AppendMenuW(menu, MF_STRING, id++, wide(item.caption).c_str());
  // The menu closes when the user clicks elsewhere only if its window is in front.
  SetForegroundWindow(hwnd());
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x,
                                                       screen.y, 0, hwnd(), nullptr));
  PostMessageW(hwnd(), WM_NULL, 0, 0);
  DestroyMenu(menu);
  if (chosen >= 1 && chosen <= model_.menu.size()) model_.userMenuClick(model_.menu[chosen - 1].name);
}

std::optional<LRESULT> Tray::onMessage(UINT msg, WPARAM, LPARAM lp) {
  if (msg == kCallback) {
    switch (LOWORD(lp)) {
      case WM_LBUTTONDBLCLK:
        model_.userDblClick();
        break;
      case WM_RBUTTONUP:
      case WM_CONTEXTMENU: {
        POINT at;
        GetCursorPos(&at);
        openMenu(at);
        break;
      }
      default:
        break;
    }
    return 0;
  }
  if (msg == WM_CLOSE) {
    // Asked from outside to close (taskkill, an installer): the icon's window is never destroyed
    // alone, the program ends in order.
    if (onClose_) onClose_();
    return 0;
  }
  if (msg == taskbarCreated_ && taskbarCreated_ != 0) {
    // Explorer started again: the old icon went with the old notification area.
    added_ = false;
    repaint();
    return 0;
  }
  return std::nullopt;
}

}  // namespace frontend::win32
