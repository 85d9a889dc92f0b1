// The two rules of the window framework that the program relies on, and the controls' state.
#include <gtest/gtest.h>

#include "ui/CheckBox.h"
#include "ui/Form.h"
#include "ui/ListBox.h"
#include "ui/Pages.h"
#include "ui/TreeView.h"

namespace {

TEST(CheckBoxRule, HandlerRunsOnEveryRealChangeByCodeOrUser) {
  ui::CheckBox box("CheckBox1");
  int clicks = 0;
  bool seen = false;
  box.onClick = [&] {
    ++clicks;
    seen = box.checked();  // the handler sees the new state
  };
  box.setChecked(true);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(seen);
  box.setChecked(true);  // same state again: nothing
  EXPECT_EQ(clicks, 1);
  box.userClick();  // the user clears it
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(box.checked());
  box.setChecked(false);
  EXPECT_EQ(clicks, 2);
}

TEST(CheckBoxRule, DisabledBoxIgnoresTheUserButNotTheCode) {
  ui::CheckBox box("CheckBox6");
  int clicks = 0;
  box.onClick = [&] { ++clicks; };
  box.setEnabled(false);
  box.userClick();
  EXPECT_FALSE(box.checked());
  box.setChecked(true);
  EXPECT_EQ(clicks, 1);
}

TEST(DropDownRule, SelectionByCodeRunsNoHandlerTheUsersPickDoes) {
  ui::ComboBox list("ComboBox2");
  list.setItems({"a", "b", "c"});
  int changes = 0;
  list.onChange = [&] { ++changes; };
  list.setItemIndex(2);
  EXPECT_EQ(list.itemIndex(), 2);
  EXPECT_EQ(changes, 0);
  list.userSelect(1);
  EXPECT_EQ(list.itemIndex(), 1);
  EXPECT_EQ(list.text(), "b");
  EXPECT_EQ(changes, 1);
}

TEST(DropDownRule, IndexOutsideTheItemsSelectsNothing) {
  ui::ComboBox list("ComboBox3");
  list.setItems({"a", "b"});
  list.setItemIndex(1);
  for (int bad : {2, 12, -1, -7}) {
    list.setItemIndex(1);
    list.setItemIndex(bad);
    EXPECT_EQ(list.itemIndex(), -1) << bad;
    EXPECT_EQ(list.text(), "");
  }
}

TEST(ListBoxModel, InsertAtTopKeepsTheSelectedItemAndTrimKeepsTheNewest) {
  ui::ListBox list("ListBox1");
  list.add("x");
  list.add("y");
  list.setItemIndex(1);
  list.insert(0, "new");
  EXPECT_EQ(list.items(), (std::vector<std::string>{"new", "x", "y"}));
  EXPECT_EQ(list.text(), "y");
  list.trimFront(2);
  EXPECT_EQ(list.items(), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(list.text(), "y");
  list.remove(1);
  EXPECT_EQ(list.itemIndex(), -1);
}

TEST(ListBoxModel, CaseInsensitiveSearchCoversCyrillic) {
  ui::ListBox list("ComboBox1");
  list.setItems({"Выключен", "Host.Example"});
  EXPECT_EQ(list.indexOfIgnoreCase("ВЫКЛЮЧЕН"), 0);
  EXPECT_EQ(list.indexOfIgnoreCase("host.example"), 1);
  EXPECT_EQ(list.indexOfIgnoreCase("host.example "), -1);
}

TEST(ObserverModel, EveryChangeNotifiesAndNoChangeDoesNot) {
  ui::CheckBox box("CheckBox3");
  int repaints = 0;
  box.setObserver([&] { ++repaints; });
  box.setChecked(true);
  box.setChecked(true);
  box.setCaption("x");
  box.setCaption("x");
  box.setVisible(false);
  EXPECT_EQ(repaints, 3);
}

TEST(PageModel, ShowingAPageMakesItTheOnlyVisibleOne) {
  ui::PageControl pages("PageControl1");
  ui::TabSheet a("A", "a"), b("B", "b"), c("C", "c");
  for (auto* p : {&a, &b, &c}) pages.addPage(*p);
  EXPECT_EQ(pages.activePage(), nullptr);
  pages.showOnly(b);
  EXPECT_EQ(pages.activePage(), &b);
  pages.showOnly(c);
  EXPECT_FALSE(b.visible());
  EXPECT_EQ(pages.activePage(), &c);
  pages.hideAll();
  EXPECT_EQ(pages.activePage(), nullptr);
}

TEST(OutlookModel, ButtonOnADisabledPageCannotBePressed) {
  ui::OutlookBar bar("JvOutlookBar1");
  ui::Button button("b", "Статистика сбросов");
  int clicks = 0;
  button.onClick = [&] { ++clicks; };
  const int page = bar.addPage("Korvel (Прибор)");
  bar.addButton(page, button);
  bar.setPageEnabled(page, false);
  bar.userClickButton(button);
  EXPECT_EQ(clicks, 0);
  bar.setPageEnabled(page, true);
  bar.userClickButton(button);
  EXPECT_EQ(clicks, 1);
}

TEST(TrayModel, HideAndShowTheApplication) {
  ui::Form form("MainForm", "Korvel");
  ui::Application app{"Korvel"};
  ui::TrayIcon tray("JvTrayIcon1", "Quillon Desk");
  tray.showApplication(form, app);
  EXPECT_TRUE(form.showing());
  form.userMinimize();
  EXPECT_FALSE(form.showing());
  tray.showApplication(form, app);
  EXPECT_TRUE(form.showing());
  EXPECT_FALSE(form.minimized());
  tray.hideApplication(form, app);
  EXPECT_FALSE(form.visible());
  EXPECT_FALSE(app.taskbarButton);
}

TEST(TreeModel, CountsEveryNode) {
  ui::TreeView tree("DeviceTreeView");
  EXPECT_EQ(tree.totalCount(), 0);
  const int n = tree.addTopNode("Видеоадаптеры");
  tree.addChild(n, "A");
  tree.addChild(n, "B");
  EXPECT_EQ(tree.totalCount(), 3);
  tree.deleteTopNode(n);
  EXPECT_EQ(tree.totalCount(), 0);
}

}  // namespace
