// The binding between the window model and the widgets: the user's input reaches the model's
// handler once, a change made by code repaints the widget without running the handler again, and
// the windows behave as the model says (modal chooser, countdown window, no notification area).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/HealthPage.h"
#include "frontend/qt/ToggleSwitch.h"
#include "settings/IniFile.h"
#include "settings/SettingsFile.h"
#include "frontend/qtcore/QtEventLoop.h"
#include "tests/qt/QtWindows.h"
#include "tests/support/ListChanges.h"

namespace {

using korvel_test::QtWindows;

void clickRow(QListWidget* list, int row) {
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

TEST(Binding, AUsersClickReachesTheHandlerExactlyOnce) {
  QtWindows w;
  app::TMainForm& m = w.m();
  m.GroupBox5.setVisible(true);  // so the switches can be reached
  m.ShowPage(m.TabSheet6);
  struct Case {
    const char* widget;
    std::function<void()>* handler;
  };
  const Case cases[] = {{"CheckBox5", &m.CheckBox5.onClick}, {"BitBtn3", &m.BitBtn3.onClick},
                        {"OutlookStatistics", &m.OutlookStatistics.onClick}, {"Image9", &m.Image9.onClick},
                        {"JvSwitch3", &m.JvSwitch3.onClick}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widget);
    int runs = 0;
    *c.handler = [&runs] { ++runs; };
    QWidget* widget = w.in<QWidget>(w.main, c.widget);
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
  }
  EXPECT_TRUE(m.CheckBox5.checked());
  EXPECT_TRUE(w.in<QCheckBox>(w.main, "CheckBox5")->isChecked());
  EXPECT_TRUE(m.JvSwitch3.on());  // the switch changes before its handler runs
  EXPECT_TRUE(w.in<frontend::qt::ToggleSwitch>(w.main, "JvSwitch3")->on());
}

TEST(Binding, ANavigationButtonShowsItsPageAsTheSingleTab) {
  QtWindows w;
  QTest::mouseClick(w.in<QWidget>(w.main, "JvOutlookBar1Page1"), Qt::LeftButton);
  EXPECT_EQ(w.m().JvOutlookBar1.activePage(), 1);
  auto* ping = w.in<QWidget>(w.main, "OutlookPing");
  ASSERT_TRUE(ping->isVisible());
  QTest::mouseClick(ping, Qt::LeftButton);
  EXPECT_EQ(w.m().PageControl1.activePage(), &w.m().TabSheet7);
  auto* tabs = w.in<QTabBar>(w.main, "PageControl1Tabs");
  ASSERT_EQ(tabs->count(), 1);
  EXPECT_EQ(tabs->tabText(0).toStdString(), "Связь (ПИНГ)");
  EXPECT_TRUE(w.in<QWidget>(w.main, "TabSheet7")->isVisible());
  EXPECT_FALSE(w.in<QWidget>(w.main, "TabSheet3")->isVisible());
}

TEST(Binding, TheHealthPageOpensFromTheProgramBarPageAndItsControlsWriteTheSettings) {
  QtWindows w;
  QTest::mouseClick(w.in<QWidget>(w.main, "JvOutlookBar1Page1"), Qt::LeftButton);
  auto* open = w.in<QWidget>(w.main, "OutlookHealth");
  ASSERT_TRUE(open->isVisible());
  QTest::mouseClick(open, Qt::LeftButton);
  auto* tabs = w.in<QTabBar>(w.main, "PageControl1Tabs");
  ASSERT_EQ(tabs->count(), 1);
  EXPECT_EQ(tabs->tabText(0).toStdString(), "Нагрузка и температура (программа)");
  // No adapter gives readings here: the page says so.
  EXPECT_EQ(w.in<QLabel>(w.main, "HealthState")->text().toStdString(), app::HealthPage::kNoReadings);

  auto* lowLoad = w.in<QCheckBox>(w.main, "LowLoadCheck");
  ASSERT_TRUE(lowLoad->isVisible());
  QTest::mouseClick(lowLoad, Qt::LeftButton);
  // The user's pick, as the drop-down list reports it.
  for (const auto& [name, index] : {std::pair{"LowLoadPercent", 4}, std::pair{"HotCelsius", 2}}) {
    auto* combo = w.in<QComboBox>(w.main, name);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  const settings::IniFile stored(settings::settingsFilePath(w.process));
  EXPECT_EQ(stored.readString("GPU_LowLoad", "CheckboxVal", ""), "1");
  EXPECT_EQ(stored.readString("GPU_LowLoad_Percent", "CheckboxVal", ""), "50");
  EXPECT_EQ(stored.readString("GPU_Hot_Celsius", "CheckboxVal", ""), "70");
  EXPECT_EQ(w.m().Health->settings().hotCelsius, 70);
}

TEST(Binding, AChangeByCodeRepaintsWithoutRunningTheHandlerAgain) {
  QtWindows w;
  app::TMainForm& m = w.m();
  int clicks = 0;
  m.CheckBox5.onClick = [&clicks] { ++clicks; };
  int switches = 0;
  m.JvSwitch1.onClick = [&switches] { ++switches; };

  m.CheckBox5.setChecked(true);  // the model's rule runs the handler once
  m.JvSwitch1.setOn(true);       // a switch set by code runs none
  m.StaticText2.setCaption("Связь с прибором найдена.");
  m.GroupBox3.setVisible(true);
  m.BitBtn5.setEnabled(true);
  m.TimeListBox.setItems({"a", "b"});
  m.TimeListBox.insert(0, "c");
  const int node = m.DeviceTreeView.addTopNode("Видеоадаптеры");
  m.DeviceTreeView.addChild(node, "Adapter");
  m.Edit1.setText("ya.ru");
  w.program.Tool()->ProgressBar1.setRange(0, 120);
  w.program.Tool()->ProgressBar1.setPosition(7);
  QCoreApplication::processEvents();

  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(switches, 0);
  EXPECT_TRUE(w.in<QCheckBox>(w.main, "CheckBox5")->isChecked());
  EXPECT_TRUE(w.in<frontend::qt::ToggleSwitch>(w.main, "JvSwitch1")->on());
  EXPECT_EQ(w.in<QLabel>(w.main, "StaticText2")->text().toStdString(), "Связь с прибором найдена.");
  EXPECT_FALSE(w.in<QWidget>(w.main, "GroupBox3")->isHidden());
  EXPECT_TRUE(w.in<QWidget>(w.main, "BitBtn5")->isEnabled());
  auto* list = w.in<QListWidget>(w.main, "TimeListBox");
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(0)->text(), "c");
  EXPECT_EQ(list->item(2)->text(), "b");
  auto* tree = w.in<QTreeWidget>(w.main, "DeviceTreeView");
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "Adapter");
  EXPECT_EQ(w.in<QLineEdit>(w.main, "Edit1")->text(), "ya.ru");
  auto* bar = w.in<QProgressBar>(w.tool, "ProgressBar1");
  EXPECT_EQ(bar->maximum(), 120);
  EXPECT_EQ(bar->value(), 7);

  m.CheckBox5.setChecked(false);
  m.TimeListBox.clear();
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(w.in<QCheckBox>(w.main, "CheckBox5")->isChecked());
  EXPECT_EQ(list->count(), 0);
}

TEST(Binding, ADropDownSelectedByCodeRunsNoChangeHandlerTheUsersPickDoes) {
  QtWindows w;
  app::TMainForm& m = w.m();
  m.ShowPage(m.TabSheet1);
  int changes = 0;
  m.ComboBox2.onChange = [&changes] { ++changes; };
  auto* combo = w.in<QComboBox>(w.main, "ComboBox2");
  m.ComboBox2.setItemIndex(4);
  QCoreApplication::processEvents();
  EXPECT_EQ(combo->currentIndex(), 4);
  EXPECT_EQ(changes, 0);
  m.ComboBox2.setItemIndex(12);  // no such item: no selection
  EXPECT_EQ(combo->currentIndex(), -1);
  EXPECT_EQ(changes, 0);

  m.ComboBox2.setItemIndex(4);
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(m.ComboBox2.itemIndex(), 5);
  EXPECT_EQ(combo->currentIndex(), 5);
}

TEST(Binding, EveryClickOnAChooserEntryIsTheSelectionStepOnce) {
  QtWindows w;
  device::THID& hid = *w.program.HID();
  int steps = 0;
  hid.onDevListBoxClick = [&steps] { ++steps; };
  hid.DevListBox.setItems({"HID KORVEL", "HID KORVEL"});
  hid.DevListBox.setItemIndex(0);
  w.chooser.show();
  auto* list = w.in<QListWidget>(w.chooser, "DevListBox");
  clickRow(list, 1);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(hid.DevListBox.itemIndex(), 1);
  clickRow(list, 1);  // the entry that is already chosen
  EXPECT_EQ(steps, 2);
  QTest::keyClick(list, Qt::Key_Up);  // a selection moved by keyboard
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(hid.DevListBox.itemIndex(), 0);
  w.chooser.hide();
}

// The rows follow every change of a list's items, each repainted by itself (only the rows it
// touched) or after several changes made while the widget did not listen.
TEST(Binding, ListRowsFollowEveryKindOfChange) {
  korvel_test::qtApplication();
  ui::ListBox model("TimeListBox");
  model.setItems({"stale"});
  QListWidget widget;
  widget.addItem("left over");
  frontend::qt::Bindings bindings;
  bindings.list(model, &widget);
  const auto rows = [&widget] {
    std::vector<std::string> texts;
    for (int i = 0; i < widget.count(); ++i) texts.push_back(widget.item(i)->text().toStdString());
    return texts;
  };
  EXPECT_EQ(rows(), model.items());
  const std::vector<std::function<void()>> steps = korvel_test::everyListChange(model);
  for (size_t i = 0; i < steps.size(); ++i) {
    steps[i]();
    EXPECT_EQ(rows(), model.items()) << "after step " << i;
  }
  // Changes the widget missed (no observer meanwhile) are caught up by comparing every row.
  model.setObserver(nullptr);
  model.add("f");
  model.remove(0);
  model.insert(0, "g");
  bindings.observe(model, [] {});
  bindings.list(model, &widget);
  EXPECT_EQ(rows(), model.items());
}

TEST(Binding, TypingGoesIntoTheEditField) {
  QtWindows w;
  w.m().ShowPage(w.m().TabSheet7);
  QTest::keyClicks(w.in<QLineEdit>(w.main, "Edit1"), "192.0.2.1");
  EXPECT_EQ(w.m().Edit1.text(), "192.0.2.1");
}

TEST(MainWindow, OffersMinimizeOnlyAndIgnoresACloseFromOutside) {
  QtWindows w;
  const Qt::WindowFlags flags = w.main.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
  EXPECT_GE(w.main.minimumWidth(), 450);
  EXPECT_GE(w.main.minimumHeight(), 500);
  EXPECT_FALSE(w.main.close());
  EXPECT_TRUE(w.m().form.visible());
  EXPECT_FALSE(w.loop.quitting());
}

TEST(MainWindow, TheProgramsEndIsNotVetoedByTheShownWindows) {
  // "Закрыть программу" and the end of the session end the loop while the main window (which
  // refuses a close from outside) and the countdown window are on the screen.
  QtWindows w;
  w.program.Tool()->form.show();
  ASSERT_TRUE(w.main.isVisible());
  ASSERT_TRUE(w.tool.isVisible());
  frontend::qtcore::QtEventLoop loop;
  QTimer::singleShot(0, [&loop] { loop.quit(); });
  QTimer::singleShot(3000, [] { QCoreApplication::exit(1); });  // the loop did not end
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(loop.quitting());
}

TEST(MainWindow, WithoutNotificationAreaHidingMinimizesAndTheTaskbarBringsItBack) {
  QtWindows w;
  app::TMainForm& m = w.m();
  ASSERT_FALSE(w.main.trayAvailable());  // the offscreen platform has none

  m.JvTrayIcon1.userDblClick();  // hide the application
  EXPECT_FALSE(m.form.visible());
  EXPECT_TRUE(w.main.isVisible());
  EXPECT_TRUE(w.main.isMinimized());

  w.main.showNormal();  // the user restores it from the taskbar
  EXPECT_TRUE(m.form.showing());
  EXPECT_TRUE(m.application.taskbarButton);

  w.main.showMinimized();  // the user minimizes: the application hides, the window stays reachable
  EXPECT_FALSE(m.form.visible());
  EXPECT_TRUE(w.main.isVisible());
  EXPECT_TRUE(w.main.isMinimized());

  m.JvTrayIcon1.userDblClick();
  EXPECT_TRUE(m.form.showing());
  EXPECT_TRUE(w.main.isVisible());
  EXPECT_FALSE(w.main.isMinimized());
}

TEST(Chooser, RunsModallyWhileTheLoopGoesOnAndOkEndsIt) {
  QtWindows w;
  device::THID& hid = *w.program.HID();
  // A timer of the program goes on ticking while the dialog is open; its third tick presses OK.
  int ticks = 0;
  bool modal = true;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    modal = modal && w.chooser.isVisible() && w.chooser.isModal();
    if (++ticks == 3) QTest::mouseClick(w.in<QPushButton>(w.chooser, "Button1"), Qt::LeftButton);
  });
  tick.start(5);
  w.qtDesktop.showModal(hid.form);
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(modal);
  EXPECT_FALSE(hid.form.visible());
  EXPECT_FALSE(w.chooser.isVisible());
}

TEST(Chooser, EscClosesItAndTheModelKnows) {
  QtWindows w;
  device::THID& hid = *w.program.HID();
  QTimer::singleShot(20, [&] { QTest::keyClick(&w.chooser, Qt::Key_Escape); });
  w.qtDesktop.showModal(hid.form);
  EXPECT_FALSE(hid.form.visible());
  EXPECT_FALSE(w.chooser.isVisible());
}

TEST(CountdownWindow, FollowsTheModelAndEscOrTheCloseBoxHideIt) {
  QtWindows w;
  watch::TTool& tool = *w.program.Tool();
  int cancels = 0;
  tool.BitBtn1.onClick = [&tool, &cancels] {
    ++cancels;
    tool.BitBtn1Click();
  };
  tool.form.show();
  EXPECT_TRUE(w.tool.isVisible());
  QTest::keyClick(&w.tool, Qt::Key_Escape);
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(tool.form.visible());
  EXPECT_FALSE(w.tool.isVisible());

  tool.form.show();
  EXPECT_TRUE(w.tool.isVisible());
  w.tool.close();  // the close box
  EXPECT_FALSE(tool.form.visible());
  EXPECT_FALSE(w.tool.isVisible());
  EXPECT_EQ(cancels, 1);
}

}  // namespace
