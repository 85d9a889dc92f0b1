// The window's notification-area icon on a real X server: a notification area that starts after
// the program is seen coming, and one that ends is seen going, from the notification area's own
// notices (its selection's owner), with nothing asked of the X server meanwhile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <memory>

#include "TrayDisplay.h"
#include "frontend/qt/Binding.h"
#include "frontend/qt/Tray.h"
#include "ui/Form.h"

namespace {

// Runs the loop until `done` holds, for at most `ms`.
template <typename Done>
bool waitFor(Done done, int ms) {
  QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

TEST(TrayWatch, SeesTheNotificationAreaComeAndGo) {
  e2e::TrayDisplay display(false);
  if (!display.unavailable().empty()) GTEST_SKIP() << display.unavailable();
  qputenv("DISPLAY", display.name().toUtf8());
  qputenv("QT_QPA_PLATFORM", "xcb");
  int argc = 1;
  char name[] = "tray-watch";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  ui::TrayIcon model("JvTrayIcon1", "Korvel");
  model.setActive(true);
  int told = 0;
  frontend::qt::Bindings bindings;
  frontend::qt::Tray tray(model, bindings, [&told] { ++told; });
  ASSERT_FALSE(tray.available());
  display.startTray();
  EXPECT_TRUE(waitFor([&] { return tray.available(); }, 10'000)) << "the notification area that came";
  EXPECT_EQ(told, 1);
  display.stopTray();
  EXPECT_TRUE(waitFor([&] { return !tray.available(); }, 10'000)) << "the notification area that went";
  EXPECT_EQ(told, 2);
}

}  // namespace
