// The windows' geometry against their design (positions and sizes in pixels at 96 dpi, scaled
// with the screen), and every caption fitting its control in the fonts the machine has.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "app/HealthPage.h"
#include "frontend/qt/OutlookBarWidget.h"
#include "tests/qt/QtWindows.h"

namespace {

using korvel_test::QtWindows;

// Where a widget lies in its window's content, in screen pixels.
QRect placeIn(QWidget* window, QWidget* widget) { return {widget->mapTo(window, QPoint(0, 0)), widget->size()}; }

TEST(Layout, EveryElementAtItsDesignPlaceAndSize) {
  QtWindows w;
  const frontend::qt::Design d = frontend::qt::Design::forScreen();
  struct Row {
    const char* name;
    QRect design;
  };
  const Row rows[] = {
      {"Image9", {0, 0, 281, 97}},         {"GroupBox3", {0, 0, 281, 97}},
      {"JvOutlookBar1", {0, 96, 281, 369}}, {"Image1", {280, 0, 667, 176}},
      {"Image3", {280, 0, 293, 103}},      {"Image8", {608, 8, 342, 34}},
      {"Image4", {520, 128, 102, 29}},     {"Image5", {688, 120, 96, 30}},
      {"Image6", {688, 152, 95, 22}},      {"Image7", {848, 128, 99, 27}},
      {"GroupBox1", {288, 176, 369, 289}}, {"PageControl1", {288 + 2, 176 + 18, 365, 269}},
      {"Image2", {608, 176, 337, 289}},    {"HistoryList", {0, 464, 953, 65}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QWidget* widget = w.in<QWidget>(w.main, r.name);
    ASSERT_NE(widget, nullptr);
    const QRect& e = r.design;
    EXPECT_EQ(placeIn(&w.main, widget), d.rect(e.x(), e.y(), e.width(), e.height()));
  }
  // The window is sized to its contents: 969 x 567 outside, 953 x 529 inside its frame.
  EXPECT_EQ(w.main.size(), QSize(d.px(953), d.px(529)));
  // The navigation bar's header buttons are 30 px high; page 0's header at the bar's top.
  for (const char* header : {"JvOutlookBar1Page0", "JvOutlookBar1Page1"}) {
    SCOPED_TRACE(header);
    auto* button = w.in<QWidget>(w.main, header);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->height(), d.px(30));
    EXPECT_EQ(button->width(), d.px(281));
  }
  EXPECT_EQ(w.in<QWidget>(w.main, "JvOutlookBar1Page0")->y(), 0);

  // The chooser: client area 305 x 316, its text 272 x 41 across the top, the list 305 x 233
  // below it, OK 75 x 25 at the bottom.
  EXPECT_EQ(w.chooser.size(), QSize(d.px(305), d.px(316)));
  const std::pair<const char*, QSize> chooser[] = {
      {"StaticText1", {272, 41}}, {"DevListBox", {305, 233}}, {"Button1", {75, 25}}};
  for (const auto& [name, size] : chooser) {
    SCOPED_TRACE(name);
    auto* widget = w.in<QWidget>(w.chooser, name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->size(), QSize(d.px(size.width()), d.px(size.height())));
    EXPECT_TRUE(w.chooser.rect().contains(widget->geometry()));
  }
  auto* text = w.in<QWidget>(w.chooser, "StaticText1");
  auto* list = w.in<QWidget>(w.chooser, "DevListBox");
  auto* ok = w.in<QWidget>(w.chooser, "Button1");
  EXPECT_LE(text->geometry().bottom(), list->y());
  EXPECT_LE(list->geometry().bottom(), ok->y());
}

// The rig-health page's controls at their places in the page, and its button in the short row
// under the program page's four, inside the bar, the four where they always were.
TEST(Layout, TheHealthPageAndItsButtonAtTheirPlaces) {
  QtWindows w;
  const frontend::qt::Design d = frontend::qt::Design::forScreen();
  namespace layout = frontend::layout;
  const std::pair<const char*, layout::Rect> rows[] = {
      {"HealthList", layout::kHealthList},         {"HealthState", layout::kHealthState},
      {"LowLoadCheck", layout::kLowLoadCheck},     {"LowLoadPercent", layout::kLowLoadPercent},
      {"LowLoadMinutes", layout::kLowLoadMinutes}, {"LowLoadOnline", layout::kLowLoadOnline},
      {"LowLoadAction", layout::kLowLoadAction},   {"HotCheck", layout::kHotCheck},
      {"HotCelsius", layout::kHotCelsius},         {"HotAction", layout::kHotAction},
  };
  QWidget* page = w.in<QWidget>(w.main, "TabSheetHealth");
  ASSERT_NE(page, nullptr);
  w.m().ShowPage(w.m().Health->TabSheetHealth);
  for (const auto& [name, r] : rows) {
    SCOPED_TRACE(name);
    QWidget* widget = w.in<QWidget>(w.main, name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget(), page);
    EXPECT_EQ(widget->geometry(), d.rect(r));
    EXPECT_TRUE(page->rect().contains(widget->geometry()));
  }

  QTest::mouseClick(w.in<QWidget>(w.main, "JvOutlookBar1Page1"), Qt::LeftButton);
  QWidget* health = w.in<QWidget>(w.main, "OutlookHealth");
  QWidget* content = health->parentWidget();
  int top = d.px(layout::kOutlookButtonTop);
  for (const char* name : {"OutlookPing", "OutlookAdapters", "OutlookProgramSettings", "OutlookUpdate"}) {
    SCOPED_TRACE(name);
    QWidget* button = w.in<QWidget>(w.main, name);
    EXPECT_EQ(button->geometry(), QRect((content->width() - d.px(230)) / 2, top, d.px(230), d.px(62)));
    top += d.px(62) + d.px(8);
  }
  const QRect update = w.in<QWidget>(w.main, "OutlookUpdate")->geometry();
  EXPECT_GT(health->y(), update.bottom());
  EXPECT_EQ(health->size(), QSize(d.px(230), d.px(20)));
  EXPECT_TRUE(content->rect().contains(health->geometry())) << content->height() << " " << health->geometry().bottom();
}

// At 96, 120 and 144 dpi the short row stays inside the open page, under the fourth button.
TEST(Layout, TheShortButtonRowFitsTheBarAtEveryScale) {
  namespace layout = frontend::layout;
  for (const double scale : {1.0, 1.25, 1.5}) {
    SCOPED_TRACE(scale);
    const frontend::qt::Design d(scale);
    const int width = d.px(layout::kOutlookBar.w);
    const int content = d.px(layout::kOutlookBar.h) - 2 * d.px(layout::kOutlookHeader);
    const std::vector<QRect> places = frontend::qt::OutlookBarWidget::buttonPlaces(d, 5, width);
    ASSERT_EQ(places.size(), 5u);
    EXPECT_GT(places[4].top(), places[3].bottom());
    EXPECT_LE(places[4].bottom(), content - 1);
    EXPECT_GE(places[4].height(), d.px(layout::kFontPixels) + 4);  // room for one line of bold text
  }
}

// The width a control needs to show its caption in one line, or 0 where it wraps or has none.
int neededWidth(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->wordWrap() ? 0 : label->sizeHint().width();
  if (auto* check = qobject_cast<QCheckBox*>(widget)) return check->sizeHint().width();
  if (auto* button = qobject_cast<QPushButton*>(widget))
    return button->text().isEmpty() ? 0 : button->fontMetrics().horizontalAdvance(button->text()) + 8;
  if (auto* tool = qobject_cast<QToolButton*>(widget))
    return tool->fontMetrics().horizontalAdvance(tool->text()) + 8;
  if (auto* group = qobject_cast<QGroupBox*>(widget))
    return group->title().isEmpty() ? 0 : group->fontMetrics().horizontalAdvance(group->title()) + 8;
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
      widest = std::max(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
    return widest > 0 ? widest + combo->height() : 0;  // room for the arrow
  }
  return 0;
}

// Run once with the machine's fonts and once with only the font the package depends on
// (KORVEL_TEST_FONT names its family; fontconfig is given that font alone), so that a clean
// desktop that has nothing else shows every caption whole.
TEST(Layout, EveryCaptionFitsItsControl) {
  QtWindows w;
  const QString onlyFont = QString::fromUtf8(qgetenv("KORVEL_TEST_FONT"));
  for (QWidget* window : {static_cast<QWidget*>(&w.main), static_cast<QWidget*>(&w.chooser),
                          static_cast<QWidget*>(&w.tool)}) {
    for (QWidget* widget : window->findChildren<QWidget*>()) {
      if (widget->isHidden() || widget->objectName().isEmpty()) continue;
      SCOPED_TRACE(widget->objectName().toStdString());
      EXPECT_LE(neededWidth(widget), widget->width());
      if (!onlyFont.isEmpty() && neededWidth(widget) > 0) {
        EXPECT_EQ(QFontInfo(widget->font()).family(), onlyFont);
      }
    }
  }
  // Each page's caption fits the single tab above the page area.
  auto* tabs = w.in<QTabBar>(w.main, "PageControl1Tabs");
  ASSERT_NE(tabs, nullptr);
  for (ui::TabSheet* page : w.m().PageControl1.pages()) {
    SCOPED_TRACE(page->name());
    w.m().ShowPage(*page);
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_LE(tabs->tabRect(0).right(), tabs->width());
    EXPECT_GE(tabs->tabRect(0).width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(0)));
  }
}

}  // namespace
