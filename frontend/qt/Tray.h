#pragma once
// The notification-area icon of the main window: hint, image, menu and double click from and to
// the model. Some desktops have no notification area, and one may come or go while the program
// runs: the notification area says when it comes and goes, and the owner is told when the
// availability changes, so that hiding the application never leaves the user without a way back.
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <memory>

#include "frontend/qt/Binding.h"
#include "frontend/qt/DBusTray.h"
#include "ui/Form.h"

namespace frontend::qt {

class Tray {
 public:
  // `activationToggles`: a single activation toggles the window, as the double click does
  // elsewhere (a notification area on D-Bus reports no double click).
  Tray(ui::TrayIcon& model, Bindings& bindings, std::function<void()> onAvailabilityChanged,
       bool activationToggles = dbusTrayInUse());
  // Whether a notification area shows the icon now.
  bool available() const { return available_; }
  QSystemTrayIcon& icon() { return icon_; }
  QMenu& menu() { return menu_; }

 private:
  void repaintIcon();
  void watchTheNotificationArea();
  void lookAgain();

  ui::TrayIcon& model_;
  QSystemTrayIcon icon_;
  QMenu menu_;
  QTimer lookAgain_;  // a moment after the notification area said it came or went
  std::unique_ptr<QObject> dbusWatcher_;  // the D-Bus notification area's name
  bool available_ = false;
  std::function<void()> onAvailabilityChanged_;
};

}  // namespace frontend::qt
