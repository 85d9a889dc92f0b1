#pragma once
// The notification-area icon of the main window: hint, image, menu and double click from and to
// the model, through Shell_NotifyIconW. It lives in a hidden top-level window of its own, which
// also hears "TaskbarCreated": when Explorer starts again, the icon is added again.
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>

#include "frontend/win32/Design.h"
#include "frontend/win32/Wnd.h"
#include "ui/Form.h"

namespace frontend::win32 {

class Tray : public Wnd {
 public:
  static constexpr UINT kCallback = WM_APP + 1;

  // The notification area's one call: Shell_NotifyIconW, or a test's double of it.
  using NotifyIcon = std::function<BOOL(DWORD message, NOTIFYICONDATAW* data)>;
  static NotifyIcon systemArea();

  // The icon is added at once. `onAvailabilityChanged` runs when the icon comes or goes from the
  // notification area afterwards; the constructor does not call it, so its owner asks
  // available() once it is ready for the answer. A close message from outside to the tray's
  // window runs `onClose`; the window stays.
  Tray(ui::TrayIcon& model, std::function<void()> onAvailabilityChanged, std::function<void()> onClose,
       NotifyIcon notify = systemArea());
  ~Tray() override;
  // Whether the notification area shows the icon now.
  bool available() const { return added_; }
  void repaint();
  // What the icon shows: its hint and its image (the icon handle).
  std::wstring hint() const;
  HICON image() const;
  // The menu as the user opens it, at a point of the screen; returns when it is closed.
  void openMenu(POINT screen);
  std::optional<LRESULT> onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  // Each says whether the notification area's answer changed available().
  bool add();
  void remember(const NOTIFYICONDATAW& shown);
  bool remove();
  bool update();
  NOTIFYICONDATAW data() const;

  ui::TrayIcon& model_;
  std::function<void()> onAvailabilityChanged_;
  std::function<void()> onClose_;
  NotifyIcon notify_;
  Design design_;  // icons at the system's small icon size
  UINT taskbarCreated_ = 0;
  bool added_ = false;
  // What the notification area shows now: a repaint that would send the same again sends
  // nothing, for each message to the area is a round trip to another process.
  HICON shownIcon_ = nullptr;
  std::wstring shownTip_;
};

}  // namespace frontend::win32
