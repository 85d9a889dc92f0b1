// Where the window meets the desktop: Qt's own dialogs in Russian, the countdown window above the
// others, a window manager's maximize, the close without a notification area, the tray's
// activation on a D-Bus notification area.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include "frontend/qt/PageArea.h"
#include "frontend/qt/QtTranslation.h"
#include "frontend/qt/Tray.h"
#include "tests/qt/QtWindows.h"

namespace {

using korvel_test::QtWindows;

TEST(Desktop, TheQuestionBoxSaysDaAndNet) {
  QtWindows w;
  ASSERT_TRUE(frontend::qt::installRussianQtTexts(korvel_test::qtApplication()));
  QStringList captions;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    for (const QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No})
      captions << box->button(b)->text().remove('&');
    box->button(QMessageBox::No)->click();
  });
  const platform::BoxAnswer answer = w.qtDesktop.messageBox({"Закрыть программу?", "Korvel", platform::BoxIcon::Question,
                                                             platform::BoxButtons::YesNo, platform::BoxAnswer::Yes});
  EXPECT_EQ(answer, platform::BoxAnswer::No);
  EXPECT_EQ(captions, (QStringList{"Да", "Нет"}));
}

// The tab above the page area is as high as its caption needs, descenders and brackets included,
// at 96 dpi and at 120.
TEST(Desktop, EveryPageCaptionFitsItsTabAt96And120Dpi) {
  QtWindows w;
  for (const double scale : {1.0, 1.25}) {
    SCOPED_TRACE(scale);
    const frontend::qt::Design design(scale);
    QWidget parent;
    parent.setFont(design.font());
    frontend::qt::Bindings bindings;
    auto* area = new frontend::qt::PageArea(w.m().PageControl1, design, &parent);
    area->bind(bindings);
    auto* tabs = parent.findChild<QTabBar*>("PageControl1Tabs");
    ASSERT_NE(tabs, nullptr);
    for (ui::TabSheet* page : w.m().PageControl1.pages()) {
      SCOPED_TRACE(page->name());
      w.m().ShowPage(*page);
      ASSERT_EQ(tabs->count(), 1);
      EXPECT_GE(tabs->height(), tabs->sizeHint().height());
      EXPECT_GE(tabs->height(), tabs->fontMetrics().height() + design.px(4));
    }
  }
}

TEST(Desktop, TheCountdownWindowStaysAboveTheOthers) {
  QtWindows w;
  EXPECT_TRUE(w.tool.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// A window manager may offer maximize although the window asks for no such button.
TEST(Desktop, MaximizeLeavesTheWindowAtItsDesignSize) {
  QtWindows w;
  const frontend::qt::Design d = frontend::qt::Design::forScreen();
  const QSize design(d.px(953), d.px(529));
  w.main.show();
  w.main.showMaximized();
  QApplication::processEvents();
  EXPECT_FALSE(w.main.isMaximized());
  EXPECT_EQ(w.main.size(), design);
  EXPECT_EQ(w.main.maximumSize(), design);
}

// Offscreen there is no notification area: the window's close is then the only way out, and asks
// as the tray menu's "Закрыть программу" would.
TEST(Desktop, WithoutANotificationAreaTheCloseAsksToEndTheProgram) {
  QtWindows w;
  ASSERT_FALSE(w.main.trayAvailable());
  w.m().form.show();
  for (const platform::BoxAnswer answer : {platform::BoxAnswer::No, platform::BoxAnswer::Yes}) {
    w.desktop.onMessageBox = [answer](const platform::MessageBoxRequest&) { return answer; };
    w.main.close();
    ASSERT_FALSE(w.desktop.boxes.empty());
    EXPECT_EQ(w.desktop.boxes.back().text, "Закрыть программу?");
    EXPECT_EQ(w.loop.quitting(), answer == platform::BoxAnswer::Yes);
  }
  EXPECT_EQ(w.desktop.boxes.size(), 2u);
}

// The session manager's question at logout is the end-session query: the notice and the end when
// the box is ticked and a device linked; otherwise the program goes on, and the logout is never
// refused (nothing is asked of the manager).
TEST(Desktop, TheSessionManagersQueryIsTheEndSessionQuery) {
  for (const bool ticked : {false, true}) {
    SCOPED_TRACE(ticked);
    QtWindows w;
    w.m().CheckBox7.setChecked(ticked);
    w.m().DeviceLinked = true;
    w.main.sessionQuery();
    EXPECT_EQ(w.loop.quitting(), ticked);
  }
}

// A notification area on D-Bus reports one activation where an X11 tray reports a double click;
// each toggles the window once, and the other kind of click does nothing.
TEST(Desktop, TheTrayTogglesOnTheActivationItsNotificationAreaReports) {
  korvel_test::qtApplication();
  struct Case {
    bool dbusTray;
    QSystemTrayIcon::ActivationReason reason;
    int toggles;
  };
  const Case cases[] = {{true, QSystemTrayIcon::Trigger, 1},
                        {true, QSystemTrayIcon::DoubleClick, 0},
                        {false, QSystemTrayIcon::Trigger, 0},
                        {false, QSystemTrayIcon::DoubleClick, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dbusTray) + " " + std::to_string(c.reason));
    ui::TrayIcon model{"JvTrayIcon1", "Quillon Desk"};
    int toggles = 0;
    model.onDblClick = [&] { ++toggles; };
    frontend::qt::Bindings bindings;
    frontend::qt::Tray tray(model, bindings, {}, c.dbusTray);
    emit tray.icon().activated(c.reason);
    EXPECT_EQ(toggles, c.toggles);
  }
}

}  // namespace
