#include "frontend/win32/MainWindow.h"

#include "app/HealthPage.h"

#include "frontend/win32/Dialogs.h"

namespace frontend::win32 {
namespace {

Label::Args labelAt(const Place& place, bool framedAndCentred = false) {
  Label::Args a;
  a.place = place;
  a.centred = a.framed = framedAndCentred;
  return a;
}

ListBox::Args listAt(const Place& place) {
  ListBox::Args a;
  a.place = place;
  return a;
}

constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

}  // namespace

MainWindow::MainWindow(app::TMainForm& model, Win32Desktop& desktop, int dpi, Tray::NotifyIcon notify) : m_(model) {
  // Where Windows puts new windows, then sized to the content at that monitor's dpi.
  // No window (no desktop to make it on): nothing to build; the caller sees hwnd() null.
  if (!createOwn(kStyle, WS_EX_CONTROLPARENT, nullptr,
                 {static_cast<LONG>(CW_USEDEFAULT), 0, static_cast<LONG>(CW_USEDEFAULT), 0}, m_.form.caption()))
    return;
  design_ = std::make_unique<Design>(dpi > 0 ? dpi : Design::dpiOf(hwnd()));
  // The tray first, for the window follows its availability: hidden with an icon to come back
  // from, minimized with its taskbar button without one. The window takes the start-up's hidden
  // or shown only at the end of build(), once it has its design size: minimized or hidden before
  // that, it would come back at the size it had then.
  tray_ = std::make_unique<Tray>(m_.JvTrayIcon1, [this] { syncWindow(); }, [this] { closeFromOutside(); },
                                 std::move(notify));
  build();
  desktop.setMainWindow(hwnd());
  desktop.registerWindow(m_.form, hwnd());
}

MainWindow::~MainWindow() {
  rules_.clear();
  bindings_.reset();
  bar_.reset();
  pages_.reset();
}

void MainWindow::build() {
  rules_.clear();
  bindings_.reset();
  bar_.reset();
  pages_.reset();
  bindings_ = std::make_unique<Bindings>();
  SendMessageW(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(design_->font()), FALSE);
  fitToContent();
  // Creation order is stacking order: pictures below, then the windowed controls over them (the
  // status group over the logo, the page frame over the map's left edge).
  buildPictures();
  buildStatus();
  bar_ = std::make_unique<OutlookBar>();
  bar_->Create({{hwnd(), design_->rect(layout::kOutlookBar), design_->font(true)}, design_.get(), &m_.JvOutlookBar1});
  bar_->toTop();
  bindings_->observe(m_.JvOutlookBar1, [this] { bar_->repaint(); });
  for (const ui::OutlookBar::Page& page : m_.JvOutlookBar1.pages())
    for (ui::Button* b : page.buttons) bindings_->observe(*b, [this] { bar_->repaint(); });
  buildPages();
  buildBottomAndHidden();
  bindings_->observe(m_.JvTrayIcon1, [this] { tray_->repaint(); });
  bindings_->observe(m_.form, [this] { syncWindow(); });
}

Wnd* MainWindow::windowOf(const ui::Control& control) const {
  for (const Bindings::Made& made : bindings_->made())
    if (made.model == &control) return made.wnd;
  return nullptr;
}

void MainWindow::fitToContent() {
  const SIZE outer = outerSize(design_->size(layout::kClient), kStyle, WS_EX_CONTROLPARENT, design_->dpi());
  SetWindowPos(hwnd(), nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  fitClient(hwnd(), design_->size(layout::kClient));
}

void MainWindow::buildPictures() {
  const Design& d = *design_;
  int drawn = 96;
  auto picture = [&](ui::Image& model, layout::Rect r, std::optional<pictures::Picture> which, bool hand) {
    Picture::Args a;
    a.place = {hwnd(), d.rect(r), nullptr};
    if (which) a.bitmap = d.picture(*which, &drawn);
    a.bitmapDpi = drawn;
    a.windowDpi = d.dpi();
    a.handCursor = hand;
    return &bindings_->image(model, a);
  };
  picture(m_.Image9, layout::kImage9, pictures::Picture::Logo, true);
  picture(m_.Image1, layout::kImage1, pictures::Picture::Header, false);
  picture(m_.Image2, layout::kImage2, pictures::Picture::StreetMap, true);
  // Hot spots over the header: each shows the header's own part beneath it.
  const std::pair<ui::Image*, layout::Rect> spots[] = {
      {&m_.Image3, layout::kImage3}, {&m_.Image8, layout::kImage8}, {&m_.Image4, layout::kImage4},
      {&m_.Image5, layout::kImage5}, {&m_.Image6, layout::kImage6}, {&m_.Image7, layout::kImage7}};
  const std::pair<ui::Image*, ui::Button*> menus[] = {
      {&m_.Image4, &m_.N1}, {&m_.Image5, &m_.N2}, {&m_.Image6, &m_.N3}, {&m_.Image7, &m_.N4}};
  HBITMAP header = d.picture(pictures::Picture::Header, &drawn);
  const RECT headerRect = d.rect(layout::kImage1);
  for (const auto& [model, r] : spots) {
    Picture::Args a;
    const RECT place = d.rect(r);
    a.place = {hwnd(), place, nullptr};
    a.bitmap = header;
    a.bitmapDpi = drawn;
    a.windowDpi = d.dpi();
    a.box = RECT{headerRect.left - place.left, headerRect.top - place.top, headerRect.right - place.left,
                 headerRect.bottom - place.top};
    a.handCursor = true;
    for (const auto& [image, item] : menus)
      if (image == model) {
        a.menuItem = item->caption();
        a.onMenuItem = [item = item] { item->userClick(); };
      }
    bindings_->image(*model, a);
  }
}

void MainWindow::buildStatus() {
  const Design& d = *design_;
  Panel& status = bindings_->group(m_.GroupBox3, {hwnd(), d.rect(layout::kGroupBox3), d.font()});
  bindings_->label(m_.StaticText2, labelAt({status.hwnd(), d.rect(layout::kStaticText2), d.font()}, true));
  const std::pair<ui::Label*, ui::Label*> versions[] = {{&m_.GroupBoxDeviceVersion, &m_.Label4},
                                                        {&m_.GroupBoxProgramVersion, &m_.Label3}};
  const layout::Rect places[] = {layout::kDeviceVersionGroup, layout::kProgramVersionGroup};
  int i = 0;
  for (const auto& [groupModel, labelModel] : versions) {
    Panel& group = bindings_->group(*groupModel, {status.hwnd(), d.rect(places[i++]), d.font()});
    bindings_->label(*labelModel, labelAt({group.hwnd(), d.rect(layout::kVersionLabel), d.font()}));
  }
}

void MainWindow::buildPages() {
  const Design& d = *design_;
  Panel& frame = bindings_->group(m_.GroupBox1, {hwnd(), d.rect(layout::kGroupBox1), d.font()});
  pages_ = std::make_unique<PageArea>();
  pages_->Create({{frame.hwnd(), d.rect(layout::kPageControl), d.font()}, design_.get(), &m_.PageControl1});
  pages_->toTop();
  auto at = [&](HWND parent, layout::Rect r) { return Place{parent, d.rect(r), d.font()}; };
  auto button = [&](HWND page, ui::Button& model, layout::Rect r, HICON icon = nullptr) {
    Button::Args a;
    a.place = at(page, r);
    a.icon = icon;
    bindings_->button(model, a);
  };
  auto list = [&](HWND page, ui::ListBox& model, layout::Rect r) { bindings_->list(model, listAt(at(page, r))); };
  auto combo = [&](HWND page, ui::ComboBox& model, layout::Rect r) { bindings_->comboBox(model, at(page, r)); };
  auto checks = [&](HWND page, std::initializer_list<ui::CheckBox*> models) {
    int row = 0;
    for (ui::CheckBox* model : models) bindings_->checkBox(*model, at(page, layout::checkBoxRow(row++)));
  };
  auto framed = [&](HWND page, ui::Label& model, layout::Rect r) {
    bindings_->label(model, labelAt(at(page, r), true));
  };
  auto glyph = [&](pictures::Glyph g) { return d.icon(pictures::glyphId(g), 16); };

  // "Статистика(прибор)"
  HWND p = pages_->page(m_.TabSheet3);
  button(p, m_.BitBtn2, layout::kBitBtn2);
  list(p, m_.TimeListBox, layout::kTimeListBox);
  button(p, m_.BitBtn3, layout::kBitBtn3);

  // "Обратный отсчет(прибор)"
  p = pages_->page(m_.TabSheet1);
  Panel& countdown = bindings_->group(m_.GroupBox4, at(p, layout::kGroupBox4));
  combo(countdown.hwnd(), m_.ComboBox2, layout::kComboBox2);

  // "Настройки (прибор)"
  checks(pages_->page(m_.TabSheet5), {&m_.CheckBox3, &m_.CheckBox4, &m_.CheckBox6});

  // "Связь (ПИНГ)": the two picture buttons to the right of the edit field and the host list.
  p = pages_->page(m_.TabSheet7);
  bindings_->edit(m_.Edit1, at(p, layout::kEdit1));
  button(p, m_.BitBtn1, layout::kBitBtn1, glyph(pictures::Glyph::Add));
  combo(p, m_.ComboBox1, layout::kComboBox1);
  button(p, m_.BitBtn4, layout::kBitBtn4, glyph(pictures::Glyph::Delete));
  list(p, m_.ListBox1, layout::kListBox1);

  // "Видеоадаптеры (программа)"
  p = pages_->page(m_.TabSheet4);
  TreeView::Args tree;
  tree.place = at(p, layout::kDeviceTreeView);
  tree.indent = d.px(layout::kTreeIndent);
  bindings_->tree(m_.DeviceTreeView, tree);
  framed(p, m_.StaticText1, layout::kStaticText1);
  framed(p, m_.StaticText3, layout::kStaticText3);
  button(p, m_.BitBtn5, layout::kBitBtn5);
  auto rule = std::make_unique<Rule>();
  rule->Create(at(p, layout::kRule));
  bindings_->label(m_.StaticText4, labelAt(at(p, layout::kStaticText4)));
  combo(p, m_.ComboBox3, layout::kComboBox3);
  rules_.push_back(std::move(rule));

  // "Настройки (программы)"
  checks(pages_->page(m_.TabSheet6), {&m_.CheckBox2, &m_.CheckBox1, &m_.CheckBox5, &m_.CheckBox7});

  // "Нагрузка и температура (программа)"
  app::HealthPage& h = *m_.Health;
  p = pages_->page(h.TabSheetHealth);
  list(p, h.HealthList, layout::kHealthList);
  bindings_->label(h.HealthState, labelAt(at(p, layout::kHealthState)));
  bindings_->checkBox(h.LowLoadCheck, at(p, layout::kLowLoadCheck));
  combo(p, h.LowLoadPercent, layout::kLowLoadPercent);
  combo(p, h.LowLoadMinutes, layout::kLowLoadMinutes);
  bindings_->checkBox(h.LowLoadOnline, at(p, layout::kLowLoadOnline));
  combo(p, h.LowLoadAction, layout::kLowLoadAction);
  bindings_->checkBox(h.HotCheck, at(p, layout::kHotCheck));
  combo(p, h.HotCelsius, layout::kHotCelsius);
  combo(p, h.HotAction, layout::kHotAction);

  bindings_->observe(m_.PageControl1, [this] { pages_->repaint(); });
  for (ui::TabSheet* sheet : m_.PageControl1.pages()) bindings_->observe(*sheet, [this] { pages_->repaint(); });
}

void MainWindow::buildBottomAndHidden() {
  const Design& d = *design_;
  bindings_->list(m_.HistoryList, listAt({hwnd(), d.rect(layout::kHistoryList), d.font()}));
  // Controls that the window holds and nothing ever shows.
  bindings_->list(m_.HistoryListBox, listAt({hwnd(), d.rect(layout::kHistoryListBox), d.font()}));
  Button::Args info;
  info.place = {hwnd(), d.rect(layout::kInfoButton), d.font()};
  bindings_->button(m_.InfoButton, info);
  Panel& outputs = bindings_->group(m_.GroupBox5, {hwnd(), d.rect(layout::kGroupBox5), d.font()});
  int n = 0;
  for (ui::Switch* sw : {&m_.JvSwitch1, &m_.JvSwitch2, &m_.JvSwitch3, &m_.JvSwitch4, &m_.JvSwitch5, &m_.JvSwitch6})
    bindings_->toggle(*sw, {outputs.hwnd(), d.rect(layout::kFirstSwitch.translated(n++ * layout::kSwitchStep, 0)), d.font()});
}

void MainWindow::closeFromOutside() { m_.form.close(); }

void MainWindow::syncWindow() {
  if (!hwnd()) return;
  const bool wasSyncing = syncing_;
  syncing_ = true;
  setText(m_.form.caption());
  if (!m_.form.closeCommand() && !closeRemoved_) {
    // No Close command: the caption's close button goes with it.
    if (HMENU menu = GetSystemMenu(hwnd(), FALSE)) DeleteMenu(menu, SC_CLOSE, MF_BYCOMMAND);
    closeRemoved_ = true;
    DrawMenuBar(hwnd());
  }
  if (m_.form.visible()) {
    if (m_.form.minimized()) {
      if (!IsIconic(hwnd())) ShowWindow(hwnd(), SW_MINIMIZE);
    } else if (!IsWindowVisible(hwnd()) || IsIconic(hwnd())) {
      ShowWindow(hwnd(), IsIconic(hwnd()) ? SW_RESTORE : SW_SHOWNORMAL);
    }
    if (m_.form.raiseCount() != raiseCount_) SetForegroundWindow(hwnd());
  } else if (tray_ && tray_->available()) {
    ShowWindow(hwnd(), SW_HIDE);
  } else if (!IsWindowVisible(hwnd()) || !IsIconic(hwnd())) {
    // Hidden in the model, but with no notification area the tray icon is no way back: the
    // window stays minimized with its taskbar button instead.
    ShowWindow(hwnd(), SW_SHOWMINNOACTIVE);
  }
  raiseCount_ = m_.form.raiseCount();
  syncing_ = wasSyncing;
}

std::optional<LRESULT> MainWindow::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SYSCOMMAND:
      switch (wp & 0xFFF0) {
        case SC_MINIMIZE:
          // Minimizing hides the application; the model decides and the window follows it.
          m_.form.userMinimize();
          return 0;
        case SC_RESTORE:
          if (!m_.form.visible()) {
            // Restored from the taskbar while hidden for want of a notification area: the way
            // back that the tray icon would have offered.
            m_.JvTrayIcon1.showApplication(m_.form, m_.application);
            return 0;
          }
          break;
        case SC_CLOSE:
        case SC_MAXIMIZE:
          if (!m_.form.closeCommand() || (wp & 0xFFF0) == SC_MAXIMIZE) return 0;
          break;
        default:
          break;
      }
      break;
    case WM_SIZE:
      if (wp == SIZE_MINIMIZED && !syncing_ && m_.form.showing()) m_.form.userMinimize();
      break;
    case WM_CLOSE:
      // Only a close from outside comes here (taskkill, an installer): the window's own Close
      // command is gone. It closes the main window, which ends the program in order.
      closeFromOutside();
      return 0;
    case WM_DPICHANGED: {
      // Another monitor: the design at its dpi, at the place Windows suggests.
      const auto* suggested = reinterpret_cast<const RECT*>(lp);
      design_ = std::make_unique<Design>(HIWORD(wp));
      SetWindowPos(hwnd(), nullptr, suggested->left, suggested->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      build();
      return 0;
    }
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace frontend::win32
