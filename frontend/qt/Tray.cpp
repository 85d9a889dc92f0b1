#include "frontend/qt/Tray.h"

#include "frontend/qt/Pictures.h"

namespace frontend::qt {
namespace {
constexpr int kPollMs = 1000;
}

Tray::Tray(ui::TrayIcon& model, Bindings& bindings, std::function<void()> onAvailabilityChanged,
           bool activationToggles)
    : model_(model), onAvailabilityChanged_(std::move(onAvailabilityChanged)) {
  menu_.setObjectName("PopupMenu5");
  for (const ui::TrayIcon::MenuItem& item : model.menu) {
    QAction* action = menu_.addAction(QString::fromStdString(item.caption));
    action->setObjectName(QString::fromStdString(item.name));
    const std::string name = item.name;
    QObject::connect(action, &QAction::triggered, &menu_, [this, name] { model_.userMenuClick(name); });
  }
  icon_.setContextMenu(&menu_);
  const QSystemTrayIcon::ActivationReason toggle =
      activationToggles ? QSystemTrayIcon::Trigger : QSystemTrayIcon::DoubleClick;
  QObject::connect(&icon_, &QSystemTrayIcon::activated, &menu_, [this, toggle](QSystemTrayIcon::ActivationReason reason) {
    if (reason == toggle) model_.userDblClick();
  });
  available_ = QSystemTrayIcon::isSystemTrayAvailable();
  QObject::connect(&poll_, &QTimer::timeout, &menu_, [this] { poll(); });
  poll_.start(kPollMs);
  bindings.observe(model, [this] { repaintIcon(); });
}

void Tray::repaintIcon() {
  icon_.setToolTip(QString::fromStdString(model_.hint()));
  // The image list has two pictures; any other index shows the icon's own picture.
  const int image = model_.imageIndex();
  icon_.setIcon(image == 0 || image == 1 ? pictures::emblem(image) : pictures::programIcon());
  icon_.setVisible(model_.active());
}

void Tray::poll() {
  const bool now = QSystemTrayIcon::isSystemTrayAvailable();
  if (now == available_) return;
  available_ = now;
  // A notification area that appears later gets the icon anew.
  if (now && model_.active()) {
    icon_.hide();
    icon_.show();
  }
  if (onAvailabilityChanged_) onAvailabilityChanged_();
}

}  // namespace frontend::qt
