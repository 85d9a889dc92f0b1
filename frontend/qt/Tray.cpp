#include "frontend/qt/Tray.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QMetaMethod>

#include "frontend/qt/Pictures.h"

namespace frontend::qt {
namespace {
// After the notification area's notice, its new owner may take a moment to answer Qt's question.
constexpr int kLookAgainMs = 100;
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
  watchTheNotificationArea();
  bindings.observe(model, [this] { repaintIcon(); });
}

void Tray::repaintIcon() {
  icon_.setToolTip(QString::fromStdString(model_.hint()));
  // The image list has two pictures; any other index shows the icon's own picture.
  const int image = model_.imageIndex();
  icon_.setIcon(image == 0 || image == 1 ? pictures::emblem(image) : pictures::programIcon());
  icon_.setVisible(model_.active());
}

void Tray::watchTheNotificationArea() {
  lookAgain_.setSingleShot(true);
  lookAgain_.setInterval(kLookAgainMs);
  QObject::connect(&lookAgain_, &QTimer::timeout, &menu_, [this] { lookAgain(); });
  // On X11 the notification area is whoever owns the screen's tray selection: it announces itself
  // with a MANAGER message on the root window, and its window goes when it ends. Qt's X11 platform
  // follows both and says so with this signal of its native interface (a private class, so the
  // signal is found by name; other platforms have none).
  // QPlatformNativeInterface's one base is QObject; its header is Qt's private one.
  QObject* native = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
  const QMetaObject* meta = native ? native->metaObject() : nullptr;
  const int changed = meta ? meta->indexOfSignal("systemTrayWindowChanged(QScreen*)") : -1;
  if (changed >= 0)
    QObject::connect(native, meta->method(changed), &lookAgain_,
                     lookAgain_.metaObject()->method(lookAgain_.metaObject()->indexOfSlot("start()")));
  // A notification area on D-Bus is the StatusNotifierWatcher's: it comes and goes with its name.
  auto* watcher = new QDBusServiceWatcher(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                          QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForOwnerChange);
  dbusWatcher_.reset(watcher);
  QObject::connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, &lookAgain_, [this] { lookAgain_.start(); });
}

void Tray::lookAgain() {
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
