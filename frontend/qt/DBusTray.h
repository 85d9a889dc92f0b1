#pragma once
// Whether the notification area is one on D-Bus (StatusNotifierItem: KDE, GNOME with the
// AppIndicator extension) rather than an X11 system tray: Qt then reports no double click on the
// icon, only an activation.
namespace frontend::qt {

// Asks the session bus as Qt does when it chooses where to put the icon: a StatusNotifierWatcher
// with a host registered.
bool dbusTrayInUse();

}  // namespace frontend::qt
