// The Windows window on real Win32 controls: the binding's rules (a user's click reaches its
// handler once; a change by code repaints without running a handler; a drop-down selected by
// code runs no change handler), every control at its design place at 96 and 120 dpi with its
// caption fitting, the window rules (no Close, no maximize), the dialog keys, the notification-area
// icon and the chooser's modal run on the real message loop.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/HealthPage.h"
#include "app/Program.h"
#include "frontend/win32/Dialogs.h"
#include "frontend/win32/MainWindow.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WindowsDesktop.h"
#include "settings/IniFile.h"
#include "tests/support/FakePlatform.h"

namespace {

namespace w32 = frontend::win32;
namespace layout = frontend::layout;

// The notification area as Shell_NotifyIconW offers it, or as a machine without one (no Explorer)
// answers: every call fails, until the area comes (Explorer starts and says "TaskbarCreated").
struct NotificationArea {
  bool present = true;
  w32::Tray::NotifyIcon notify() {
    return [this](DWORD message, NOTIFYICONDATAW* data) { return present ? Shell_NotifyIconW(message, data) : FALSE; };
  }
};

struct Windows : korvel_test::FakePlatform {
  // `hidden`: "Прятать  ( KV ) при запуске  Windows" is ticked in the settings file.
  explicit Windows(int dpi = 96, bool hidden = false, bool trayArea = true) {
    dir = std::filesystem::temp_directory_path() / ("korvel-win32-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    process.dir = dir.string();
    reboot.accept = false;
    if (hidden) std::ofstream(dir / "KV.ini", std::ios::binary) << "[KV_hide]\r\nCheckboxVal=1\r\n";
    area.present = trayArea;
    program.start();
    main = std::make_unique<w32::MainWindow>(m(), win32Desktop, dpi, area.notify());
    chooser = std::make_unique<w32::HidDialog>(*program.HID(), win32Desktop, main->hwnd(), dpi);
    tool = std::make_unique<w32::ToolWindow>(*program.Tool(), win32Desktop, dpi);
  }
  ~Windows() {
    tool.reset();
    chooser.reset();
    main.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  app::TMainForm& m() { return *program.MainForm(); }
  HWND of(const ui::Control& c) {
    w32::Wnd* w = main->windowOf(c);
    return w ? w->hwnd() : nullptr;
  }
  // Where a window lies in the main window's client area.
  RECT inMain(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    MapWindowPoints(HWND_DESKTOP, main->hwnd(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // Runs what the window system has queued for the windows.
  static void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }

  std::filesystem::path dir;
  NotificationArea area;
  app::Services services{makeServices()};
  app::Program program{services};
  w32::Win32Desktop win32Desktop;
  std::unique_ptr<w32::MainWindow> main;
  std::unique_ptr<w32::HidDialog> chooser;
  std::unique_ptr<w32::ToolWindow> tool;
};

// Counts the runs of a model handler, keeping what it does.
struct Count {
  int runs = 0;
  void wrap(std::function<void()>& handler) {
    handler = [this, inner = handler] {
      ++runs;
      if (inner) inner();
    };
  }
};

bool rectEq(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string str(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

TEST(Binding, UserClickOnCheckBoxRunsItsHandlerOnce) {
  Windows w;
  Count clicks;
  clicks.wrap(w.m().CheckBox5.onClick);
  HWND box = w.of(w.m().CheckBox5);
  ASSERT_NE(box, nullptr);
  SendMessageW(box, BM_CLICK, 0, 0);
  EXPECT_EQ(clicks.runs, 1);
  EXPECT_TRUE(w.m().CheckBox5.checked());
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
  SendMessageW(box, BM_CLICK, 0, 0);
  EXPECT_EQ(clicks.runs, 2);
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST(Binding, TheHealthPagesControlsWriteTheSettingsFile) {
  Windows w;
  app::HealthPage& h = *w.m().Health;
  w.m().JvOutlookBar1.userOpenPage(1);
  SendMessageW(w.main->bar().button(h.OutlookHealth)->hwnd(), BM_CLICK, 0, 0);
  EXPECT_EQ(w.m().PageControl1.activePage(), &h.TabSheetHealth);
  wchar_t state[128] = {};
  GetWindowTextW(w.of(h.HealthState), state, 128);
  EXPECT_EQ(w32::utf8(state), app::HealthPage::kNoReadings);
  SendMessageW(w.of(h.HotCheck), BM_CLICK, 0, 0);
  HWND celsius = w.of(h.HotCelsius);
  SendMessageW(celsius, WM_KEYDOWN, VK_DOWN, 0);  // from "от 90 °C" to "от 95 °C"
  SendMessageW(celsius, WM_KEYUP, VK_DOWN, 0);
  const settings::IniFile stored((w.dir / "KV.ini").string());
  EXPECT_EQ(stored.readString("GPU_Hot", "CheckboxVal", ""), "1");
  EXPECT_EQ(stored.readString("GPU_Hot_Celsius", "CheckboxVal", ""), "95");
}

TEST(Binding, ChangesByCodeRepaintWithoutRunningHandlersAgain) {
  Windows w;
  Count checkClicks, comboChanges, comboClicks;
  checkClicks.wrap(w.m().CheckBox7.onClick);
  comboChanges.wrap(w.m().ComboBox3.onChange);
  comboClicks.wrap(w.m().ComboBox3.onClick);
  // The check box's own rule: a change by code runs its handler, once, from the model.
  w.m().CheckBox7.setChecked(true);
  EXPECT_EQ(checkClicks.runs, 1);
  EXPECT_EQ(SendMessageW(w.of(w.m().CheckBox7), BM_GETCHECK, 0, 0), BST_CHECKED);
  // A drop-down selected by code shows it and runs nothing.
  w.m().ComboBox3.setItemIndex(2);
  EXPECT_EQ(SendMessageW(w.of(w.m().ComboBox3), CB_GETCURSEL, 0, 0), 2);
  w.m().ComboBox3.setItemIndex(-1);
  EXPECT_EQ(SendMessageW(w.of(w.m().ComboBox3), CB_GETCURSEL, 0, 0), -1);
  EXPECT_EQ(comboChanges.runs, 0);
  EXPECT_EQ(comboClicks.runs, 0);
  // An edit field set by code shows the text and reports nothing back.
  w.m().Edit1.setText("127.0.0.1");
  EXPECT_EQ(w32::Wnd::fromHwnd(w.of(w.m().Edit1))->text(), "127.0.0.1");
  // Texts and lists follow the model.
  w.m().StaticText1.setCaption("Найдено 3");
  EXPECT_EQ(w32::Wnd::fromHwnd(w.of(w.m().StaticText1))->text(), "Найдено 3");
  w.m().TimeListBox.setItems({"один", "два"});
  EXPECT_EQ(SendMessageW(w.of(w.m().TimeListBox), LB_GETCOUNT, 0, 0), 2);
  w.m().TimeListBox.add("три");
  EXPECT_EQ(static_cast<w32::ListBox*>(w32::Wnd::fromHwnd(w.of(w.m().TimeListBox)))->items(),
            (std::vector<std::string>{"один", "два", "три"}));
}

TEST(Binding, UserPicksReachTheModelOnce) {
  Windows w;
  // A drop-down picked by the user: its change handler once.
  Count comboChanges;
  comboChanges.wrap(w.m().ComboBox3.onChange);
  HWND combo = w.of(w.m().ComboBox3);
  SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageW(combo, WM_KEYUP, VK_DOWN, 0);
  EXPECT_EQ(comboChanges.runs, 1);
  EXPECT_EQ(w.m().ComboBox3.itemIndex(), static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)));

  // A list entry clicked: its click handler once, also for the entry already chosen.
  w.m().ListBox1.setItems({"a", "b", "c"});
  Count listClicks;
  listClicks.wrap(w.m().ListBox1.onClick);
  HWND list = w.of(w.m().ListBox1);
  w.m().ShowPage(w.m().TabSheet7);
  RECT item;
  SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  for (int i = 1; i <= 2; ++i) {
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(list, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(listClicks.runs, i);
    EXPECT_EQ(w.m().ListBox1.itemIndex(), 1);
  }

  // Typing into the edit field.
  HWND edit = w.of(w.m().Edit1);
  SendMessageW(edit, WM_CHAR, L'я', 0);
  EXPECT_EQ(w.m().Edit1.text(), "я");

  // A button pressed: its handler once.
  Count presses;
  presses.wrap(w.m().BitBtn5.onClick);
  w.m().BitBtn5.setEnabled(true);
  SendMessageW(w.of(w.m().BitBtn5), BM_CLICK, 0, 0);
  EXPECT_EQ(presses.runs, 1);
}

class Layout : public ::testing::TestWithParam<int> {};

TEST_P(Layout, EveryElementAtItsDesignPlaceAndSize) {
  const int dpi = GetParam();
  Windows w(dpi);
  const w32::Design d(dpi);
  RECT client;
  GetClientRect(w.main->hwnd(), &client);
  EXPECT_EQ(client.right, d.px(layout::kClient.w));
  EXPECT_EQ(client.bottom, d.px(layout::kClient.h));

  const RECT frame = d.rect(layout::kGroupBox1);
  const RECT area = d.rect(layout::kPageControl);
  const POINT page{frame.left + area.left + d.px(layout::kPageInset),
                   frame.top + area.top + d.px(layout::kTabHeight) - 1 + d.px(layout::kPageInset)};
  auto onPage = [&](layout::Rect r) {
    RECT e = d.rect(r);
    OffsetRect(&e, page.x, page.y);
    return e;
  };
  struct Row {
    const ui::Control& model;
    RECT expected;
  };
  app::TMainForm& m = w.m();
  const Row rows[] = {
      {m.Image9, d.rect(layout::kImage9)},         {m.GroupBox3, d.rect(layout::kGroupBox3)},
      {m.Image1, d.rect(layout::kImage1)},         {m.Image3, d.rect(layout::kImage3)},
      {m.Image8, d.rect(layout::kImage8)},         {m.Image4, d.rect(layout::kImage4)},
      {m.Image5, d.rect(layout::kImage5)},         {m.Image6, d.rect(layout::kImage6)},
      {m.Image7, d.rect(layout::kImage7)},         {m.GroupBox1, d.rect(layout::kGroupBox1)},
      {m.Image2, d.rect(layout::kImage2)},         {m.HistoryList, d.rect(layout::kHistoryList)},
      {m.BitBtn2, onPage(layout::kBitBtn2)},       {m.TimeListBox, onPage(layout::kTimeListBox)},
      {m.BitBtn3, onPage(layout::kBitBtn3)},       {m.CheckBox3, onPage(layout::checkBoxRow(0))},
      {m.CheckBox6, onPage(layout::checkBoxRow(2))}, {m.Edit1, onPage(layout::kEdit1)},
      {m.BitBtn1, onPage(layout::kBitBtn1)},       {m.BitBtn4, onPage(layout::kBitBtn4)},
      {m.ListBox1, onPage(layout::kListBox1)},     {m.DeviceTreeView, onPage(layout::kDeviceTreeView)},
      {m.StaticText1, onPage(layout::kStaticText1)}, {m.BitBtn5, onPage(layout::kBitBtn5)},
      {m.CheckBox7, onPage(layout::checkBoxRow(3))},
      // The rig-health page.
      {m.Health->HealthList, onPage(layout::kHealthList)},     {m.Health->HealthState, onPage(layout::kHealthState)},
      {m.Health->LowLoadCheck, onPage(layout::kLowLoadCheck)}, {m.Health->LowLoadOnline, onPage(layout::kLowLoadOnline)},
      {m.Health->HotCheck, onPage(layout::kHotCheck)},
  };
  // The drop-down lists take the height the system gives their font; place and width are ours.
  const Row combos[] = {
      {m.Health->LowLoadPercent, onPage(layout::kLowLoadPercent)}, {m.Health->LowLoadMinutes, onPage(layout::kLowLoadMinutes)},
      {m.Health->LowLoadAction, onPage(layout::kLowLoadAction)},   {m.Health->HotCelsius, onPage(layout::kHotCelsius)},
      {m.Health->HotAction, onPage(layout::kHotAction)},
  };
  for (const Row& r : combos) {
    SCOPED_TRACE(r.model.name());
    const RECT got = w.inMain(w.of(r.model));
    EXPECT_EQ(got.left, r.expected.left);
    EXPECT_EQ(got.top, r.expected.top);
    EXPECT_EQ(got.right, r.expected.right);
  }
  for (const Row& r : rows) {
    SCOPED_TRACE(r.model.name());
    HWND h = w.of(r.model);
    ASSERT_NE(h, nullptr);
    const RECT got = w.inMain(h);
    EXPECT_TRUE(rectEq(got, r.expected)) << str(got) << " != " << str(r.expected);
  }
  EXPECT_TRUE(rectEq(w.inMain(w.main->bar().hwnd()), d.rect(layout::kOutlookBar)));
  // The navigation bar's header buttons: the bar's width, 30 px high, page 0's at the top.
  for (int i = 0; i < 2; ++i) {
    RECT r;
    GetWindowRect(w.main->bar().header(i).hwnd(), &r);
    EXPECT_EQ(r.bottom - r.top, d.px(layout::kOutlookHeader));
    EXPECT_EQ(r.right - r.left, d.px(layout::kOutlookBar.w));
  }
  // The program page's four buttons where they always were, the rig-health one in a short row
  // under them, inside the bar.
  m.JvOutlookBar1.userOpenPage(1);
  const RECT bar = w.inMain(w.main->bar().hwnd());
  int top = bar.top + 2 * d.px(layout::kOutlookHeader) + d.px(layout::kOutlookButtonTop);
  for (const ui::Button* b : {&m.OutlookPing, &m.OutlookAdapters, &m.OutlookProgramSettings, &m.OutlookUpdate}) {
    SCOPED_TRACE(b->name());
    const RECT r = w.inMain(w.main->bar().button(*b)->hwnd());
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.bottom - r.top, d.px(layout::kOutlookButton.h));
    top += d.px(layout::kOutlookButton.h) + d.px(layout::kOutlookButtonGap);
  }
  const RECT update = w.inMain(w.main->bar().button(m.OutlookUpdate)->hwnd());
  const RECT health = w.inMain(w.main->bar().button(m.Health->OutlookHealth)->hwnd());
  EXPECT_GT(health.top, update.bottom);
  EXPECT_EQ(health.bottom - health.top, d.px(layout::kOutlookShortButton.h));
  EXPECT_LE(health.bottom, bar.bottom);

  // The chooser and the countdown window: their client areas and controls.
  RECT c;
  GetClientRect(w.chooser->hwnd(), &c);
  EXPECT_EQ(c.right, d.px(layout::kChooserClient.w));
  EXPECT_EQ(c.bottom, d.px(layout::kChooserClient.h));
  GetClientRect(w.tool->hwnd(), &c);
  EXPECT_EQ(c.right, d.px(layout::kToolClient.w));
  EXPECT_EQ(c.bottom, d.px(layout::kToolClient.h));
}

// The width a control needs for its caption in one line, or 0 where it wraps or has none.
int neededWidth(HWND h) {
  wchar_t cls[32] = {};
  GetClassNameW(h, cls, 32);
  const int n = GetWindowTextLengthW(h);
  if (n == 0) return 0;
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  GetWindowTextW(h, text.data(), n + 1);
  text.resize(static_cast<size_t>(n));
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), n, &size);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  const LONG style = GetWindowLongW(h, GWL_STYLE);
  const std::wstring kind = cls;
  if (kind == L"Static") return (style & SS_CENTER) && !(style & SS_CENTERIMAGE) ? 0 : size.cx;
  if (kind == L"Button") {
    const LONG type = style & BS_TYPEMASK;
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) return size.cx + GetSystemMetrics(SM_CXMENUCHECK) + 4;
    if (type == BS_GROUPBOX) return size.cx + 16;
    return size.cx + 8;
  }
  return 0;
}

TEST_P(Layout, EveryCaptionFitsItsControl) {
  Windows w(GetParam());
  // The rig-health page shown, so that its captions are measured too.
  w.m().ShowPage(w.m().Health->TabSheetHealth);
  for (HWND window : {w.main->hwnd(), w.chooser->hwnd(), w.tool->hwnd()}) {
    struct Walk {
      static BOOL CALLBACK each(HWND h, LPARAM top) {
        // Controls that the window never shows need no room for their captions.
        for (HWND p = h; p && p != reinterpret_cast<HWND>(top); p = GetParent(p))
          if ((GetWindowLongW(p, GWL_STYLE) & WS_VISIBLE) == 0) return TRUE;
        wchar_t text[256] = {};
        GetWindowTextW(h, text, 256);
        SCOPED_TRACE(w32::utf8(text));
        RECT r;
        GetClientRect(h, &r);
        EXPECT_LE(neededWidth(h), r.right);
        return TRUE;
      }
    };
    EnumChildWindows(window, Walk::each, reinterpret_cast<LPARAM>(window));
  }
  // Each page's caption fits the single tab above the page area.
  HWND tabs = w.main->pages().tabs();
  for (ui::TabSheet* page : w.m().PageControl1.pages()) {
    SCOPED_TRACE(page->name());
    w.m().ShowPage(*page);
    ASSERT_EQ(TabCtrl_GetItemCount(tabs), 1);
    RECT tab, all;
    TabCtrl_GetItemRect(tabs, 0, &tab);
    GetClientRect(tabs, &all);
    EXPECT_LE(tab.right, all.right);
  }
  // The combo boxes' entries fit beside the arrow.
  app::HealthPage& health = *w.m().Health;
  for (ui::ComboBox* combo : {&w.m().ComboBox2, &w.m().ComboBox3, &health.LowLoadPercent, &health.LowLoadMinutes,
                              &health.LowLoadAction, &health.HotCelsius, &health.HotAction}) {
    SCOPED_TRACE(combo->name());
    HWND h = w.of(*combo);
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)));
    RECT r;
    GetClientRect(h, &r);
    for (const std::string& item : combo->items()) {
      const std::wstring t = w32::wide(item);
      SIZE size{};
      GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &size);
      EXPECT_LE(size.cx + GetSystemMetrics(SM_CXVSCROLL) + 6, r.right) << item;
    }
    SelectObject(dc, old);
    ReleaseDC(h, dc);
  }
}

INSTANTIATE_TEST_SUITE_P(Dpi, Layout, ::testing::Values(96, 120));

TEST(WindowRules, NoCloseNoMaximizeAndMinimizeHides) {
  Windows w;
  HWND main = w.main->hwnd();
  EXPECT_EQ(GetMenuState(GetSystemMenu(main, FALSE), SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(GetWindowLongW(main, GWL_STYLE) & WS_MAXIMIZEBOX, 0);
  EXPECT_EQ(w32::Wnd::fromHwnd(main)->text(), "Korvel");
  // The system menu's Close and Alt+F4 are gone with the command.
  Count closes;
  closes.wrap(w.m().form.onClose);
  w.m().JvTrayIcon1.showApplication(w.m().form, w.m().application);
  SendMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  SendMessageW(main, WM_SYSKEYDOWN, VK_F4, 1 << 29);
  Windows::pump();  // Alt+F4 posts its SC_CLOSE
  EXPECT_EQ(closes.runs, 0);
  EXPECT_TRUE(IsWindowVisible(main));
  // Minimize hides the application (with a notification area), or leaves it minimized.
  SendMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_FALSE(w.m().form.visible());
  EXPECT_TRUE(!IsWindowVisible(main) || IsIconic(main));
  // The countdown window stays above the others; its close box hides it in the model.
  EXPECT_NE(GetWindowLongW(w.tool->hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  w.program.Tool()->form.show();
  EXPECT_TRUE(IsWindowVisible(w.tool->hwnd()));
  SendMessageW(w.tool->hwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(w.program.Tool()->form.visible());
  EXPECT_FALSE(IsWindowVisible(w.tool->hwnd()));
  w.program.Tool()->form.show();
  SendMessageW(w.tool->hwnd(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(w.program.Tool()->form.visible());
  EXPECT_EQ(closes.runs, 0) << "the countdown window's close box is no close of the program";
  EXPECT_FALSE(w.loop.quitting());
}

// A close message from outside (taskkill posts one to every top-level window of the program,
// hidden or not; an installer may send one to any): the main window's close runs, FormClose and
// the end of the program, and no window goes while the program lives on.
class CloseFromOutside : public ::testing::TestWithParam<const char*> {};

TEST_P(CloseFromOutside, ClosesTheMainWindowAndDestroysNoWindow) {
  Windows w;
  Count closes;
  closes.wrap(w.m().form.onClose);
  const std::string target = GetParam();
  const HWND all[] = {w.main->hwnd(), w.main->tray().hwnd(), w.chooser->hwnd(), w.tool->hwnd()};
  const HWND to = target == "Main" ? all[0] : target == "Tray" ? all[1] : target == "HiddenChooser" ? all[2] : all[3];
  SendMessageW(to, WM_CLOSE, 0, 0);
  EXPECT_EQ(closes.runs, 1);
  EXPECT_TRUE(w.loop.quitting());
  for (HWND h : all) EXPECT_TRUE(IsWindow(h));
}

INSTANTIATE_TEST_SUITE_P(To, CloseFromOutside, ::testing::Values("Main", "Tray", "HiddenChooser", "HiddenTool"),
                         [](const auto& p) { return std::string(p.param); });

// Hidden or shown at start, then shown from the tray (or, without a notification area, from the
// taskbar), minimized and shown again: each time the window comes back whole, at its design size
// and place with its taskbar button, and the chooser, the countdown window and the boxes open on
// its monitor.
struct StartCase {
  const char* name;
  bool hidden;
  bool trayArea;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartThenShow : public ::testing::TestWithParam<StartCase> {};

bool inside(const RECT& r, const RECT& area) {
  return r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom;
}

// The message box that `open` opens, as the user first sees it; closed again with its button.
RECT boxAsShown(const std::function<void()>& open) {
  platform::windows::MessageLoop loop;
  RECT seen{};
  auto timer = loop.createTimer(20, [&] {
    // This thread's box: tests in other processes open theirs at the same time.
    struct Find {
      static BOOL CALLBACK each(HWND h, LPARAM found) {
        wchar_t cls[16] = {}, title[32] = {};
        GetClassNameW(h, cls, 16);
        GetWindowTextW(h, title, 32);
        if (std::wstring(cls) != L"#32770" || std::wstring(title) != L"Korvel test" || !IsWindowVisible(h)) return TRUE;
        *reinterpret_cast<HWND*>(found) = h;
        return FALSE;
      }
    };
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), Find::each, reinterpret_cast<LPARAM>(&box));
    if (!box) return;
    GetWindowRect(box, &seen);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  open();
  return seen;
}

TEST_P(StartThenShow, TheWindowComesBackWholeAndTheOthersOpenOnItsMonitor) {
  const StartCase& c = GetParam();
  Windows w(96, c.hidden, c.trayArea);
  app::TMainForm& m = w.m();
  const HWND main = w.main->hwnd();
  const w32::Design d(96);
  ASSERT_EQ(w.main->tray().available(), c.trayArea);
  // At start: shown; hidden in the tray; or, with no tray to come back from, minimized with its
  // taskbar button.
  EXPECT_EQ(m.form.visible(), !c.hidden);
  EXPECT_EQ(IsWindowVisible(main) != FALSE, !c.hidden || !c.trayArea);
  EXPECT_EQ(IsIconic(main) != FALSE, c.hidden && !c.trayArea);
  RECT place{};
  if (!IsIconic(main)) GetWindowRect(main, &place);

  auto show = [&] {
    if (c.trayArea)
      m.JvTrayIcon1.userDblClick();
    else
      SendMessageW(main, WM_SYSCOMMAND, SC_RESTORE, 0);  // its taskbar button
    Windows::pump();
  };
  auto comesBackWhole = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_TRUE(m.form.showing());
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_FALSE(IsIconic(main));
    RECT client, r;
    GetClientRect(main, &client);
    GetWindowRect(main, &r);
    EXPECT_EQ(client.right, d.px(layout::kClient.w));
    EXPECT_EQ(client.bottom, d.px(layout::kClient.h));
    EXPECT_TRUE(inside(r, platform::windows::workAreaOf(main))) << str(r);
    if (place.right > place.left) {
      EXPECT_TRUE(rectEq(r, place)) << str(r) << " != " << str(place);
    }
    place = r;
    // A taskbar button: a shown top-level window that is neither owned nor a tool window.
    EXPECT_TRUE(m.application.taskbarButton);
    EXPECT_EQ(GetWindow(main, GW_OWNER), nullptr);
    EXPECT_EQ(GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
  };

  if (c.hidden) show();
  comesBackWhole("shown");
  SendMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  Windows::pump();
  EXPECT_FALSE(m.form.showing());
  EXPECT_EQ(IsWindowVisible(main) != FALSE, !c.trayArea);
  show();
  comesBackWhole("minimized, then shown again");

  RECT mainRect;
  GetWindowRect(main, &mainRect);
  const RECT work = platform::windows::workAreaOf(main);
  // The chooser, centred over the main window.
  platform::windows::MessageLoop loop;
  RECT chooser{};
  auto timer = loop.createTimer(20, [&] {
    if (!IsWindowVisible(w.chooser->hwnd())) return;
    GetWindowRect(w.chooser->hwnd(), &chooser);
    PostMessageW(w.chooser->hwnd(), WM_CLOSE, 0, 0);
  });
  w.win32Desktop.showModal(w.program.HID()->form);
  timer.reset();
  EXPECT_TRUE(inside(chooser, work)) << str(chooser);
  EXPECT_NEAR((chooser.left + chooser.right) / 2, (mainRect.left + mainRect.right) / 2, 1) << str(chooser);
  // The countdown window and a box, on the main window's monitor, also while it is hidden.
  for (bool hideFirst : {false, true}) {
    SCOPED_TRACE(hideFirst ? "main window hidden" : "main window shown");
    if (hideFirst) {
      SendMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      Windows::pump();
    }
    w.program.Tool()->form.show();
    RECT tool;
    GetWindowRect(w.tool->hwnd(), &tool);
    EXPECT_TRUE(IsWindowVisible(w.tool->hwnd()));
    EXPECT_TRUE(inside(tool, work)) << str(tool);
    w.program.Tool()->form.hide();
    const RECT box = boxAsShown([&] {
      w.win32Desktop.messageBox({"Ящик", "Korvel test", platform::BoxIcon::Information, platform::BoxButtons::Ok,
                                 platform::BoxAnswer::Ok});
    });
    EXPECT_TRUE(inside(box, work)) << str(box);
    EXPECT_NEAR((box.left + box.right) / 2, (work.left + work.right) / 2, 1) << str(box);
  }
}

INSTANTIATE_TEST_SUITE_P(Start, StartThenShow,
                         ::testing::Values(StartCase{"Shown", false, true}, StartCase{"HiddenWithTray", true, true},
                                           StartCase{"HiddenWithoutTray", true, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// Every window inside `top`, visible or not.
BOOL CALLBACK collect(HWND h, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(h);
  return TRUE;
}
std::vector<HWND> descendants(HWND top) {
  std::vector<HWND> all;
  EnumChildWindows(top, collect, reinterpret_cast<LPARAM>(&all));
  return all;
}

TEST(WindowRules, WhatTheModelShowsIsOnTheScreen) {
  Windows w;
  app::TMainForm& m = w.m();
  m.JvTrayIcon1.showApplication(m.form, m.application);
  m.ShowPage(m.TabSheet3);
  ASSERT_TRUE(IsWindowVisible(w.main->hwnd()));
  // The navigation bar with both headers, the page area with the shown page and its controls.
  EXPECT_TRUE(IsWindowVisible(w.main->bar().hwnd()));
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(IsWindowVisible(w.main->bar().header(i).hwnd())) << i;
  for (const ui::Control* c : std::initializer_list<const ui::Control*>{&m.GroupBox1, &m.Image1, &m.Image2, &m.HistoryList,
                                                                        &m.BitBtn3, &m.TimeListBox}) {
    SCOPED_TRACE(c->name());
    EXPECT_TRUE(IsWindowVisible(w.of(*c)));
  }
  // A group's frame and caption show with the group.
  const std::vector<HWND> inFrame = descendants(w.of(m.GroupBox1));
  const bool frameShown = std::any_of(inFrame.begin(), inFrame.end(), [](HWND h) {
    return (GetWindowLongW(h, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX && IsWindowVisible(h);
  });
  EXPECT_TRUE(frameShown);
  // What the model hides stays hidden: the other pages, the controls that nothing shows.
  EXPECT_FALSE(IsWindowVisible(w.of(m.CheckBox7)));
  EXPECT_FALSE(IsWindowVisible(w.of(m.HistoryListBox)));
  EXPECT_FALSE(IsWindowVisible(w.of(m.InfoButton)));
}

TEST(WindowRules, TabMovesTheFocusAlongTheControlsOfThePage) {
  Windows w;
  app::TMainForm& m = w.m();
  m.ShowPage(m.TabSheet6);
  m.JvTrayIcon1.showApplication(m.form, m.application);
  const HWND order[] = {w.of(m.CheckBox2), w.of(m.CheckBox1), w.of(m.CheckBox5), w.of(m.CheckBox7)};
  SetFocus(order[0]);
  for (size_t i = 1; i < std::size(order); ++i) {
    SendMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(GetFocus(), order[i]) << i;
  }
  // The tab character that the key leaves behind types nothing into an edit field.
  m.ShowPage(m.TabSheet7);
  HWND edit = w.of(m.Edit1);
  SendMessageW(edit, WM_CHAR, L'\t', 0);
  EXPECT_EQ(m.Edit1.text(), "");
}

// Every group paints its inside around its controls, also after the window was hidden and shown
// again: the dialog face's colour there, not what the screen held before. Points: between the
// status group's link text and its version groups, below each version label, and the band between
// the page frame's top edge and the page tab.
TEST(WindowRules, GroupsPaintTheirInsideAfterEveryHideAndShow) {
  Windows w;
  app::TMainForm& m = w.m();
  HWND main = w.main->hwnd();
  m.GroupBox3.setVisible(true);  // as while a device is linked
  m.ShowPage(m.TabSheet3);
  const POINT inside[] = {{140, 60}, {70, 86}, {205, 86}, {468, 188}};
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round == 0 ? "first show" : "shown again");
    if (round == 0) {
      m.JvTrayIcon1.showApplication(m.form, m.application);
    } else {
      SendMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      Windows::pump();
      ASSERT_FALSE(IsWindowVisible(main) && !IsIconic(main));
      m.JvTrayIcon1.userDblClick();
    }
    Windows::pump();
    UpdateWindow(main);
    RedrawWindow(main, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    ASSERT_TRUE(IsWindowVisible(main));
    HDC dc = GetDC(main);
    for (const POINT& p : inside) EXPECT_EQ(GetPixel(dc, p.x, p.y), face) << p.x << "," << p.y;
    ReleaseDC(main, dc);
  }
}

// Started hidden on a machine whose notification area comes later (Explorer starts and says
// "TaskbarCreated"): the minimized window moves into the tray and comes back from it whole.
TEST(Tray, ANotificationAreaThatComesLaterTakesTheMinimizedWindow) {
  Windows w(96, true, false);
  HWND main = w.main->hwnd();
  ASSERT_TRUE(IsIconic(main));
  w.area.present = true;
  SendMessageW(w.main->tray().hwnd(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(w.main->tray().available());
  EXPECT_FALSE(IsWindowVisible(main));
  w.m().JvTrayIcon1.userDblClick();
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_FALSE(IsIconic(main));
  RECT client;
  GetClientRect(main, &client);
  EXPECT_EQ(client.right, layout::kClient.w);
  EXPECT_EQ(client.bottom, layout::kClient.h);
}

// Whether the notification area holds the window's icon.
bool inTray(HWND owner) {
  NOTIFYICONDATAW probe{};
  probe.cbSize = sizeof probe;
  probe.hWnd = owner;
  probe.uID = 1;
  return Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE;
}

TEST(Tray, ShowsTheHintAndTheLinksImageUntilTheProgramGoes) {
  Windows w;
  w32::Tray& tray = w.main->tray();
  ui::TrayIcon& model = w.m().JvTrayIcon1;
  ASSERT_TRUE(tray.available());
  EXPECT_TRUE(inTray(tray.hwnd()));
  EXPECT_EQ(tray.hint(), L"Quillon Desk");
  // The program's own picture before the first discovery pass, then red or green with the link.
  model.setImageIndex(-1);
  const HICON own = tray.image();
  model.setImageIndex(0);
  const HICON red = tray.image();
  model.setImageIndex(1);
  const HICON green = tray.image();
  EXPECT_NE(own, nullptr);
  EXPECT_NE(red, nullptr);
  EXPECT_NE(green, nullptr);
  EXPECT_NE(red, green);
  EXPECT_NE(own, red);
  EXPECT_NE(own, green);
  model.setImageIndex(0);
  EXPECT_EQ(tray.image(), red);

  // Explorer started again: the icon is added to the new notification area.
  NOTIFYICONDATAW gone{};
  gone.cbSize = sizeof gone;
  gone.hWnd = tray.hwnd();
  gone.uID = 1;
  Shell_NotifyIconW(NIM_DELETE, &gone);
  ASSERT_FALSE(inTray(tray.hwnd()));
  SendMessageW(tray.hwnd(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(inTray(tray.hwnd()));

  // An inactive icon leaves the area; so does the icon of a program that ends.
  model.setActive(false);
  EXPECT_FALSE(inTray(tray.hwnd()));
  model.setActive(true);
  EXPECT_TRUE(inTray(tray.hwnd()));
  const HWND owner = tray.hwnd();
  w.tool.reset();
  w.chooser.reset();
  w.main.reset();
  EXPECT_FALSE(inTray(owner));
}

TEST(Chooser, IsModalWhileTheLoopsTimersAndPostedWorkGoOn) {
  platform::windows::MessageLoop loop;
  Windows w;
  ui::Form& chooser = w.program.HID()->form;
  HWND dialog = w.chooser->hwnd();
  HWND main = w.main->hwnd();
  w.m().JvTrayIcon1.showApplication(w.m().form, w.m().application);
  int ticks = 0, posted = 0;
  bool modalSeen = false;
  auto timer = loop.createTimer(10, [&] {
    if (++ticks == 3) {
      loop.post([&] { ++posted; });
      modalSeen = IsWindowVisible(dialog) && !IsWindowEnabled(main) && chooser.visible();
    }
    // The user closes the dialog with its close box.
    if (ticks == 5) PostMessageW(dialog, WM_CLOSE, 0, 0);
  });
  w.win32Desktop.showModal(chooser);
  EXPECT_TRUE(modalSeen);
  EXPECT_GE(ticks, 5);
  EXPECT_EQ(posted, 1);
  EXPECT_FALSE(chooser.visible());
  EXPECT_FALSE(IsWindowVisible(dialog));
  EXPECT_TRUE(IsWindowEnabled(main));
}

}  // namespace
