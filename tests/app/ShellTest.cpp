// The main window's own behaviour: the navigation buttons, the page rule, the tray toggle, the
// contact menus and the links.
#include <gtest/gtest.h>

#include "app/Vendor.h"
#include "tests/app/MainFormFixture.h"

namespace {

using korvel_test::Windows;

// Collects the visible pages in page order, so that a test can compare the whole page area with
// one expected list and catch a page left showing by mistake. The tests build a fresh Windows, act
// through the controls' user methods, and read the result from the window's own fields or from the
// fakes for the desktop and the loop. Tables hold pointers to members or small functions, because
// the window they act on does not exist until the test body runs. State that start-up may have
// set, such as the pending-query flags, is cleared before the action under test.
std::vector<ui::TabSheet*> shownPages(app::TMainForm& m) {
  std::vector<ui::TabSheet*> shown;
  for (ui::TabSheet* page : m.PageControl1.pages())
    if (page->visible()) shown.push_back(page);
  return shown;
}

// One row of the navigation table: the button, the bar page that holds it and the page it must
// show. The member pointers are applied to the test's own window with m.*.
struct PageButton {
  const char* name;
  ui::Button app::TMainForm::*button;
  int barPage;
  ui::TabSheet app::TMainForm::*page;
};

void PrintTo(const PageButton& c, std::ostream* os) { *os << c.name; }

class NavigationShowsItsPage : public testing::TestWithParam<PageButton> {};

TEST_P(NavigationShowsItsPage, AsTheOnlyPageWithItsTabStillHidden) {
  Windows w;
  app::TMainForm& m = w.m();
  const PageButton& c = GetParam();
  // TabSheet9 is no row's target, so a click that did nothing, or that left the old page showing,
  // fails the comparison below.
  m.ShowPage(m.TabSheet9);  // some other page shown before
  m.JvOutlookBar1.userOpenPage(c.barPage);
  m.JvOutlookBar1.userClickButton(m.*c.button);
  ASSERT_EQ(shownPages(m), std::vector<ui::TabSheet*>{&(m.*c.page)});
  EXPECT_EQ(m.PageControl1.activePage(), &(m.*c.page));
  for (ui::TabSheet* page : m.PageControl1.pages()) EXPECT_FALSE(page->tabVisible()) << page->name();
}

// The last argument names each case after its row. GoogleTest accepts just letters, digits and
// underscores there, and no name may occur twice.
INSTANTIATE_TEST_SUITE_P(
    EveryPageButton, NavigationShowsItsPage,
    testing::Values(PageButton{"Statistics", &app::TMainForm::OutlookStatistics, 0, &app::TMainForm::TabSheet3},
                    PageButton{"Countdown", &app::TMainForm::OutlookCountdown, 0, &app::TMainForm::TabSheet1},
                    PageButton{"DeviceSettings", &app::TMainForm::OutlookDeviceSettings, 0, &app::TMainForm::TabSheet5},
                    PageButton{"Ping", &app::TMainForm::OutlookPing, 1, &app::TMainForm::TabSheet7},
                    PageButton{"Adapters", &app::TMainForm::OutlookAdapters, 1, &app::TMainForm::TabSheet4},
                    PageButton{"ProgramSettings", &app::TMainForm::OutlookProgramSettings, 1, &app::TMainForm::TabSheet6}),
    [](const testing::TestParamInfo<PageButton>& c) { return std::string(c.param.name); });

TEST(Navigation, StatisticsEmptiesTheListAndAsksAgain) {
  Windows w;
  app::TMainForm& m = w.m();
  m.TimeListBox.setItems({"24г./март/5 дата /7 ч.9мин.", "25г./январь/1 дата /0 ч.5мин."});
  // Both flags are cleared first, since a flag already set would make the check after the click
  // meaningless. The second one shows that the click asks for the statistics alone.
  m.StatisticsQueryPending = false;
  m.SettingsQueryPending = false;
  m.JvOutlookBar1.userClickButton(m.OutlookStatistics);
  EXPECT_EQ(m.TimeListBox.count(), 0);
  EXPECT_TRUE(m.StatisticsQueryPending);
  EXPECT_FALSE(m.SettingsQueryPending);
}

TEST(Navigation, CountdownAsksForTheSettings) {
  Windows w;
  app::TMainForm& m = w.m();
  m.StatisticsQueryPending = false;
  m.SettingsQueryPending = false;
  m.JvOutlookBar1.userClickButton(m.OutlookCountdown);
  // The reverse of the statistics button: here the settings flag must rise and the statistics flag
  // stay down.
  EXPECT_TRUE(m.SettingsQueryPending);
  EXPECT_FALSE(m.StatisticsQueryPending);
}

TEST(Navigation, AdaptersShowsTheLastCountWithoutACensus) {
  struct Case {
    int current, saved;
    bool saveEnabled;
  };
  // The save button is enabled exactly when the two counts differ: 2 against 3 and -1 against 0
  // enable it, equal pairs do not. A current count of -1 appears in the caption as it is.
  for (const Case& c : {Case{2, 3, true}, Case{3, 3, false}, Case{-1, 0, true}, Case{0, 0, false}}) {
    Windows w;
    app::TMainForm& m = w.m();
    m.CurrentCardCount = c.current;
    m.SavedCardCount = c.saved;
    // Taken before the click and compared after it, as a sign that showing the page leaves the
    // device tree alone.
    const int nodes = m.DeviceTreeView.totalCount();
    m.JvOutlookBar1.userOpenPage(1);
    m.JvOutlookBar1.userClickButton(m.OutlookAdapters);
    EXPECT_EQ(m.StaticText1.caption(), "Найдено " + std::to_string(c.current));
    EXPECT_EQ(m.BitBtn5.enabled(), c.saveEnabled) << c.current << " " << c.saved;
    EXPECT_EQ(m.CurrentCardCount, c.current);
    EXPECT_EQ(m.DeviceTreeView.totalCount(), nodes);
  }
}

TEST(Navigation, DeviceListOpensTheChooserModallyOnlyWhenEnabled) {
  Windows w;
  app::TMainForm& m = w.m();
  // The first pass, which the dialog would otherwise run while it is open, then the device page
  // as a link leaves it.
  w.loop.drain();
  m.JvOutlookBar1.setPageEnabled(0, true);
  m.JvOutlookBar1.setActivePage(0);
  m.ShowPage(m.TabSheet5);
  m.JvOutlookBar1.userClickButton(m.OutlookDeviceList);  // disabled when the window is created
  EXPECT_TRUE(w.desktop.modalDialogs.empty());

  m.OutlookDeviceList.setEnabled(true);
  bool shownWhileOpen = false;
  // The dialog is hidden again by the time the click returns, so its visibility has to be sampled
  // from this hook, which the fake desktop calls during the modal show.
  w.desktop.onShowModal = [&](ui::Form& dialog) { shownWhileOpen = dialog.visible(); };
  m.JvOutlookBar1.userClickButton(m.OutlookDeviceList);
  // Exactly one entry: the earlier click on the disabled button must not have opened a dialog as
  // well.
  EXPECT_EQ(w.desktop.modalDialogs, std::vector<std::string>{"HID"});
  EXPECT_TRUE(shownWhileOpen);
  EXPECT_FALSE(w.program.HID()->form.visible());
  EXPECT_EQ(shownPages(m), std::vector<ui::TabSheet*>{&m.TabSheet5});  // the page area stays
}

TEST(Navigation, UpdateOpensTheUpdatePageAndLeavesThePages) {
  Windows w;
  app::TMainForm& m = w.m();
  // With a page already showing, the last check can tell a page area left alone from one that was
  // emptied.
  m.ShowPage(m.TabSheet7);
  m.JvOutlookBar1.userOpenPage(1);
  m.JvOutlookBar1.userClickButton(m.OutlookUpdate);
  EXPECT_EQ(w.desktop.urls, std::vector<std::string>{app::vendor::kUpdatePage});
  EXPECT_EQ(shownPages(m), std::vector<ui::TabSheet*>{&m.TabSheet7});
}

TEST(Navigation, ButtonsOfADisabledBarPageCannotBePressed) {
  Windows w;
  app::TMainForm& m = w.m();
  m.JvOutlookBar1.setPageEnabled(0, false);
  // The statistics button empties this list and raises the query flag, so a line that survives and
  // a flag that stays down prove that the press did not get through.
  m.TimeListBox.add("line");
  m.StatisticsQueryPending = false;
  m.JvOutlookBar1.userClickButton(m.OutlookStatistics);
  m.JvOutlookBar1.userOpenPage(0);
  EXPECT_EQ(m.TimeListBox.count(), 1);
  EXPECT_FALSE(m.StatisticsQueryPending);
  EXPECT_TRUE(shownPages(m).empty());
  EXPECT_EQ(m.JvOutlookBar1.activePage(), 0);
}

TEST(PageRule, NoPageIsShownWhenTheWindowIsCreated) {
  Windows w;
  EXPECT_TRUE(shownPages(w.m()).empty());
  // The nine pages of the window and the rig-health page.
  EXPECT_EQ(w.m().PageControl1.pages().size(), 10u);
}

TEST(PageRule, EachShowHidesThePreviousPage) {
  Windows w;
  app::TMainForm& m = w.m();
  // From the second round on, the page of the round before is still showing when ShowPage() is
  // called, so the one-entry list proves that it was hidden.
  for (ui::TabSheet* page : m.PageControl1.pages()) {
    m.ShowPage(*page);
    EXPECT_EQ(shownPages(m), std::vector<ui::TabSheet*>{page});
  }
  m.PageControl1.hideAll();
  EXPECT_TRUE(shownPages(m).empty());
}

TEST(Window, StartsWithoutCloseCommandAndWithTheProgramVersion) {
  Windows w;
  EXPECT_FALSE(w.m().form.closeCommand());
  EXPECT_EQ(w.m().form.caption(), "Korvel");
  EXPECT_EQ(w.m().application.title, "Korvel");
  EXPECT_EQ(w.m().Label3.caption(), "3.5.1.0");
}

// The ways the user toggles the application from the tray.
struct ToggleWay {
  const char* name;
  // A plain function pointer is enough, because the lambdas in the table capture nothing and
  // convert to it.
  void (*toggle)(app::TMainForm&);
};

void PrintTo(const ToggleWay& way, std::ostream* os) { *os << way.name; }

class TrayToggle : public testing::TestWithParam<ToggleWay> {};

TEST_P(TrayToggle, HidesAShownWindowAndShowsAHiddenOne) {
  Windows w;
  app::TMainForm& m = w.m();
  // Brings the window to a known shown state first. The first toggle must then hide it and the
  // second bring it back, along with the taskbar button.
  m.JvTrayIcon1.showApplication(m.form, m.application);
  GetParam().toggle(m);
  EXPECT_FALSE(m.form.visible());
  EXPECT_FALSE(m.application.taskbarButton);
  GetParam().toggle(m);
  EXPECT_TRUE(m.form.showing());
  EXPECT_TRUE(m.application.taskbarButton);
}

TEST_P(TrayToggle, AMinimizedWindowCountsAsHiddenAndComesBackRestored) {
  Windows w;
  app::TMainForm& m = w.m();
  m.JvTrayIcon1.showApplication(m.form, m.application);
  // Sets the form's state directly, unlike userMinimize(), which also hides the application. A
  // single toggle must then restore the window and not hide it.
  m.form.setMinimized(true);  // minimized without the application having been hidden
  GetParam().toggle(m);
  EXPECT_TRUE(m.form.visible());
  EXPECT_FALSE(m.form.minimized());
}

INSTANTIATE_TEST_SUITE_P(DoubleClickAndMenu, TrayToggle,
                         testing::Values(ToggleWay{"DoubleClick", [](app::TMainForm& m) { m.JvTrayIcon1.userDblClick(); }},
                                         ToggleWay{"N5", [](app::TMainForm& m) { m.JvTrayIcon1.userMenuClick("N5"); }}),
                         [](const testing::TestParamInfo<ToggleWay>& way) { return std::string(way.param.name); });

TEST(Tray, MinimizingHidesTheApplicationAndADoubleClickRestoresIt) {
  Windows w;
  app::TMainForm& m = w.m();
  m.JvTrayIcon1.showApplication(m.form, m.application);
  // The user's minimize goes further than the form's state: the form becomes invisible and the
  // taskbar button goes, which leaves the tray icon as the way back.
  m.form.userMinimize();
  EXPECT_FALSE(m.form.visible());
  EXPECT_FALSE(m.application.taskbarButton);
  m.JvTrayIcon1.userDblClick();
  EXPECT_TRUE(m.form.showing());
}

TEST(Tray, FirstStateShowsItsOwnPictureWithHintAndMenu) {
  Windows w;
  const ui::TrayIcon& tray = w.m().JvTrayIcon1;
  EXPECT_TRUE(tray.active());
  EXPECT_EQ(tray.hint(), "Quillon Desk");
  // Pins down that the first picture is neither 0 nor 1 without fixing which one it is.
  EXPECT_NE(tray.imageIndex(), 0);
  EXPECT_NE(tray.imageIndex(), 1);
  // An ASSERT, because the lines below index the menu and must not run if it has fewer than two
  // items.
  ASSERT_EQ(tray.menu.size(), 2u);
  EXPECT_EQ(tray.menu[0].name, "N5");
  EXPECT_EQ(tray.menu[0].caption, "Показать/Скрыть");
  EXPECT_EQ(tray.menu[1].name, "N6");
  EXPECT_EQ(tray.menu[1].caption, "Закрыть программу");
}

TEST(Tray, CloseItemGoesToTheExitPathWhichAsksFirst) {
  Windows w;
  w.m().JvTrayIcon1.userMenuClick("N6");
  // Exactly one box, and the loop still running afterwards: the menu item must not quit without
  // the user's consent.
  EXPECT_EQ(w.desktop.boxes.size(), 1u);
  EXPECT_FALSE(w.loop.quitting());  // the fake answers No
}

TEST(Contacts, EachMenuItemPutsItsTextOnTheClipboard) {
  struct Case {
    ui::Button app::TMainForm::*item;
    std::string text;
  };
  // The e-mail text is expected between two vertical bars, while the other three are copied bare.
  const Case cases[] = {{&app::TMainForm::N1, std::string("|") + app::vendor::kEmail + "|"},
                        {&app::TMainForm::N2, app::vendor::kMessengerNumber1},
                        {&app::TMainForm::N3, app::vendor::kMessengerNumber2},
                        {&app::TMainForm::N4, app::vendor::kMessengerLogin}};
  for (const Case& c : cases) {
    Windows w;
    // A known old text, so that a click that copied nothing is told apart from one that copied the
    // right text.
    w.desktop.clipboard = "before";
    (w.m().*c.item).userClick();
    EXPECT_EQ((w.m().*c.item).caption(), "Скопировать в буфер");
    EXPECT_EQ(w.desktop.clipboard, c.text);
    EXPECT_TRUE(w.desktop.errors.empty());
  }
}

TEST(Contacts, AClipboardThatCannotBeOpenedIsReportedAndChangesNothing) {
  Windows w;
  w.desktop.clipboard = "before";
  // The fake now refuses to open the clipboard. The old text must survive, and the user must get
  // one error box.
  w.desktop.clipboardWorks = false;
  w.m().N2.userClick();
  EXPECT_EQ(w.desktop.clipboard, "before");
  EXPECT_EQ(w.desktop.errors.size(), 1u);
}

TEST(Links, PicturesOpenTheirPagesOnTheirOwnEvent) {
  Windows w;
  app::TMainForm& m = w.m();
  // Single clicks on the double-click pictures and a double click on the logo do nothing.
  m.Image3.userClick();
  m.Image8.userClick();
  m.Image2.userClick();
  m.Image1.userClick();
  m.Image1.userDblClick();
  EXPECT_TRUE(w.desktop.urls.empty());
  m.Image9.userClick();
  m.Image3.userDblClick();
  m.Image8.userDblClick();
  m.Image2.userDblClick();
  // The addresses stand in the order of the clicks. Image8 and Image2 lead to the same page, which
  // is why it is listed twice.
  EXPECT_EQ(w.desktop.urls, (std::vector<std::string>{app::vendor::kUpdatePage, app::vendor::kHomePage,
                                                      app::vendor::kMapPage, app::vendor::kMapPage}));
}

}  // namespace
