// Every named control of the three windows exists as a widget, with the caption and first state
// that the window's design gives it, and the widget shows what its model control holds.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTabBar>
#include <optional>

#include "frontend/qt/Tray.h"
#include "tests/qt/QtWindows.h"
#include "watch/PresetHosts.h"

namespace {

using korvel_test::QtWindows;

QString textOf(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  return {};
}

struct Row {
  QWidget* window;
  const ui::Control* control;
  std::optional<std::string> caption;  // none: the text comes from start-up work of another kind
  bool visible = true;
  bool enabled = true;
  std::optional<bool> checked = std::nullopt;
};

TEST(FirstState, EveryNamedControlWithItsCaptionAndState) {
  QtWindows w;
  app::TMainForm& m = w.m();
  QWidget* M = &w.main;
  QWidget* H = &w.chooser;
  QWidget* T = &w.tool;
  const device::THID& hid = *w.program.HID();
  const watch::TTool& tool = *w.program.Tool();
  const Row rows[] = {
      {M, &m.Image9, ""}, {M, &m.Image1, ""}, {M, &m.Image3, ""}, {M, &m.Image8, ""}, {M, &m.Image4, ""},
      {M, &m.Image5, ""}, {M, &m.Image6, ""}, {M, &m.Image7, ""}, {M, &m.Image2, ""},
      {M, &m.GroupBox3, "Статус", false},
      {M, &m.StaticText2, std::nullopt},
      {M, &m.GroupBoxDeviceVersion, "Версия прибора"},
      {M, &m.Label4, "Label4"},
      {M, &m.GroupBoxProgramVersion, "Версия программы"},
      {M, &m.Label3, "3.5.1.0"},
      {M, &m.OutlookStatistics, "Статистика сбросов"},
      {M, &m.OutlookCountdown, "Время обратного отсчета"},
      {M, &m.OutlookDeviceSettings, "Настройки"},
      {M, &m.OutlookDeviceList, "Список приборов", true, false},
      {M, &m.OutlookPing, "Проверка связи"},
      {M, &m.OutlookAdapters, "Видеоадаптеры"},
      {M, &m.OutlookProgramSettings, "Настройки"},
      {M, &m.OutlookUpdate, "Обновление"},
      {M, &m.GroupBox1, ""},
      {M, &m.BitBtn2, "Удалить статистику", false},
      {M, &m.TimeListBox, ""},
      {M, &m.BitBtn3, "Сохранить  статистику"},
      {M, &m.GroupBox4, "Время для обратного отсчёта перед перезагрузкой"},
      {M, &m.ComboBox2, ""},
      {M, &m.CheckBox3, "Установлен звуковой сигнал ", true, true, false},
      {M, &m.CheckBox4, "Удерживать компьютер включённым ", true, true, false},
      {M, &m.CheckBox6, "Циклический перегружать ПК", true, false, false},
      {M, &m.Edit1, ""},
      {M, &m.ComboBox1, ""},
      {M, &m.ListBox1, ""},
      {M, &m.BitBtn1, ""},
      {M, &m.BitBtn4, ""},
      {M, &m.DeviceTreeView, ""},
      {M, &m.StaticText1, std::nullopt},
      {M, &m.StaticText3, std::nullopt},
      {M, &m.BitBtn5, "Сохранить количество карт ", true, false},
      {M, &m.StaticText4, "Действия при отключении видеоадаптера"},
      {M, &m.ComboBox3, ""},
      {M, &m.CheckBox2, "Запускать  (KV)  при запуске   Windows", true, true, false},
      {M, &m.CheckBox1, "Прятать  ( KV ) при запуске  Windows", true, true, false},
      {M, &m.CheckBox5, "Следить за количеством карт", true, true, false},
      {M, &m.CheckBox7, "Посылать сообщение KV о корректном отключении", true, true, false},
      {M, &m.HistoryList, ""},
      {M, &m.HistoryListBox, "", false},
      {M, &m.InfoButton, "Info", false},
      {M, &m.GroupBox5, "GroupBox5", false},
      {M, &m.JvSwitch1, "Реле 1"}, {M, &m.JvSwitch2, "КР"}, {M, &m.JvSwitch3, "ЗВУК"},
      {M, &m.JvSwitch4, "ЖЕЛ"}, {M, &m.JvSwitch5, "СИН"}, {M, &m.JvSwitch6, "ЗЕЛ"},
      {H, &hid.StaticText1, "Обнаружено больше одного прибора на компьютере"},
      {H, &hid.DevListBox, ""},
      {H, &hid.Button1, "OK"},
      {T, &tool.StaticText1, ""},
      {T, &tool.ProgressBar1, ""},
      {T, &tool.BitBtn1, "Cancel"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.control->name());
    QWidget* widget = w.in<QWidget>(*r.window, r.control->name());
    ASSERT_NE(widget, nullptr);
    if (r.caption) {
      EXPECT_EQ(r.control->caption(), *r.caption);
    }
    EXPECT_EQ(textOf(widget).toStdString(), r.control->caption());
    EXPECT_EQ(r.control->visible(), r.visible);
    EXPECT_EQ(widget->isHidden(), !r.visible);
    EXPECT_EQ(r.control->enabled(), r.enabled);
    EXPECT_EQ(widget->isEnabled(), r.enabled);
    if (r.checked) {
      EXPECT_EQ(static_cast<const ui::CheckBox*>(r.control)->checked(), *r.checked);
      EXPECT_EQ(qobject_cast<QAbstractButton*>(widget)->isChecked(), *r.checked);
    }
  }
}

TEST(FirstState, DropDownItemsAndSelection) {
  QtWindows w;
  app::TMainForm& m = w.m();
  std::vector<std::string> countdown;
  for (int i = 1; i <= 10; ++i) countdown.push_back(std::to_string(i) + " мин перед перезагрузкой");
  std::vector<std::string> hosts{"Выключен"};
  for (const char* host : watch::kPresetHosts) hosts.emplace_back(host);
  const std::vector<std::string> reboot{"Нет действий",
                                        "перезагрузка через 2 минуты",
                                        "перезагрузка через 3минуты",
                                        "перезагрузка через 4 минуты",
                                        "перезагрузка через 5 минуты",
                                        "перезагрузка через 6 минуты",
                                        "перезагрузка через 7 минуты",
                                        "перезагрузка через 8 минуты",
                                        "перезагрузка через 9 минуты",
                                        "перезагрузка через 10 минуты"};
  struct Case {
    ui::ComboBox* model;
    std::vector<std::string> items;
    int index;
  };
  for (const Case& c : {Case{&m.ComboBox2, countdown, -1}, Case{&m.ComboBox1, hosts, -1}, Case{&m.ComboBox3, reboot, 0}}) {
    SCOPED_TRACE(c.model->name());
    EXPECT_EQ(c.model->items(), c.items);
    EXPECT_EQ(c.model->itemIndex(), c.index);
    auto* combo = w.in<QComboBox>(w.main, c.model->name());
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), static_cast<int>(c.items.size()));
    for (int i = 0; i < combo->count(); ++i) EXPECT_EQ(combo->itemText(i).toStdString(), c.items[static_cast<size_t>(i)]);
    EXPECT_EQ(combo->currentIndex(), c.index);
  }
}

TEST(FirstState, WindowsBarPagesAndTray) {
  QtWindows w;
  EXPECT_EQ(w.main.windowTitle().toStdString(), "Korvel");
  EXPECT_EQ(w.chooser.windowTitle().toStdString(), "HID");
  EXPECT_EQ(w.tool.windowTitle().toStdString(), "Замечено  отключение видеоадаптеров");
  EXPECT_TRUE(w.main.isVisible());
  EXPECT_FALSE(w.chooser.isVisible());
  EXPECT_FALSE(w.tool.isVisible());

  // The navigation bar: two pages with bold header captions, page 0 open.
  const char* headers[] = {"Korvel (Прибор)", "Программа"};
  for (int i = 0; i < 2; ++i) {
    auto* header = w.in<QAbstractButton>(w.main, "JvOutlookBar1Page" + std::to_string(i));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text().toStdString(), headers[i]);
    EXPECT_TRUE(header->font().bold());
  }
  EXPECT_EQ(w.m().JvOutlookBar1.activePage(), 0);
  EXPECT_TRUE(w.in<QWidget>(w.main, "OutlookStatistics")->isVisible());
  EXPECT_FALSE(w.in<QWidget>(w.main, "OutlookPing")->isVisible());

  // No page shown, so no tab.
  auto* tabs = w.in<QTabBar>(w.main, "PageControl1Tabs");
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->count(), 0);
  for (ui::TabSheet* page : w.m().PageControl1.pages()) EXPECT_NE(w.in<QWidget>(w.main, page->name()), nullptr);

  // The contact menus and the tray menu.
  for (const char* name : {"N1", "N2", "N3", "N4"}) {
    auto* action = w.main.findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << name;
    EXPECT_EQ(action->text().toStdString(), "Скопировать в буфер");
  }
  EXPECT_EQ(w.main.tray().icon().toolTip().toStdString(), "Quillon Desk");
  const QList<QAction*> items = w.main.tray().menu().actions();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0]->objectName().toStdString(), "N5");
  EXPECT_EQ(items[0]->text().toStdString(), "Показать/Скрыть");
  EXPECT_EQ(items[1]->objectName().toStdString(), "N6");
  EXPECT_EQ(items[1]->text().toStdString(), "Закрыть программу");

  auto* bar = w.in<QProgressBar>(w.tool, "ProgressBar1");
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 100);
  EXPECT_EQ(bar->value(), 0);
}

}  // namespace
