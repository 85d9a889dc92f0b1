#include "frontend/qt/MainWindow.h"

#include "app/HealthPage.h"

#include <QBackingStore>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QGuiApplication>
#include <QScrollArea>
#include <QSessionManager>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>
#include <map>

#include "frontend/qt/Layout.h"
#include "frontend/qt/OutlookBarWidget.h"
#include "frontend/qt/PageArea.h"
#include "frontend/qt/PictureBox.h"
#include "frontend/qt/Pictures.h"
#include "frontend/qt/QtDesktop.h"
#include "frontend/qt/ToggleSwitch.h"
#include "frontend/qt/Tray.h"

namespace frontend::qt {
namespace {

QLabel* framedText(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFrameStyle(QFrame::Box | QFrame::Plain);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

MainWindow::MainWindow(app::TMainForm& model, QtDesktop& desktop) : m_(model), design_(Design::forScreen()) {
  // Minimize only: no maximize button and no close button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint);
  setObjectName(QString::fromStdString(m_.form.name()));
  setWindowIcon(pictures::programIcon());
  setFont(design_.font());

  // The window is sized to its contents; when the user makes it smaller, scroll bars keep every
  // control within reach.
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  content_ = new QWidget;
  content_->setFixedSize(design_.px(layout::kClient.w), design_.px(layout::kClient.h));
  scroll->setWidget(content_);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(scroll);
  setMinimumSize(design_.px(layout::kMinimum.w), design_.px(layout::kMinimum.h));
  // The window has no maximize command, and a window manager that offers one anyway (openbox)
  // must not make it larger than its design: the layout is fixed.
  setMaximumSize(content_->size());
  resize(content_->size());

  // Creation order is stacking order: pictures below, then the windowed controls over them (the
  // status group over the logo, the page frame over the map's left edge).
  buildPictures();
  buildStatus();
  auto* bar = new OutlookBarWidget(m_.JvOutlookBar1, design_, bindings_, content_);
  design_.place(bar, layout::kOutlookBar);
  buildPages();
  buildBottomAndHidden();

  tray_ = std::make_unique<Tray>(m_.JvTrayIcon1, bindings_, [this] { syncWindow(); });
  desktop.setMainWindow(this);
  desktop.registerWindow(m_.form, this);
  bindings_.observe(m_.form, [this] { syncWindow(); });
  // The session manager's query at the end of the logon (XSMP) is the end-session query.
  connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { sessionQuery(); });
}

void MainWindow::sessionQuery() {
  // The logout is never refused: the manager is not asked to cancel it. A notice already sent
  // (the program is ending) is not sent again.
  if (!m_.services.loop.quitting()) m_.WMShutdown();
}

MainWindow::~MainWindow() = default;

bool MainWindow::trayAvailable() const { return tray_ && tray_->available(); }

void MainWindow::buildPictures() {
  struct Picture {
    ui::Image& model;
    layout::Rect rect;
    PictureBox::Drawing drawing;
    bool hand;
  };
  const Picture all[] = {
      {m_.Image9, layout::kImage9, [this] { return pictures::logo(design_, qsize(layout::kImage9.size())); }, true},
      {m_.Image1, layout::kImage1, [this] { return pictures::header(design_, qsize(layout::kImage1.size())); }, false},
      {m_.Image2, layout::kImage2, [this] { return pictures::streetMap(design_, qsize(layout::kImage2.size())); },
       true},
      // Hot spots over the header: they show the header's own parts.
      {m_.Image3, layout::kImage3, {}, true},
      {m_.Image8, layout::kImage8, {}, true},
      {m_.Image4, layout::kImage4, {}, true},
      {m_.Image5, layout::kImage5, {}, true},
      {m_.Image6, layout::kImage6, {}, true},
      {m_.Image7, layout::kImage7, {}, true},
  };
  std::map<const ui::Image*, PictureBox*> widgets;
  for (const Picture& p : all) {
    auto* w = new PictureBox(content_, p.drawing);
    design_.place(w, p.rect);
    if (p.hand) w->setCursor(Qt::PointingHandCursor);
    bindings_.image(p.model, w);
    widgets[&p.model] = w;
  }
  // One right-click menu per contact, each with its copy item.
  const std::pair<ui::Image*, ui::Button*> menus[] = {
      {&m_.Image4, &m_.N1}, {&m_.Image5, &m_.N2}, {&m_.Image6, &m_.N3}, {&m_.Image7, &m_.N4}};
  int number = 1;
  for (const auto& [image, item] : menus) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QString("PopupMenu%1").arg(number++));
    bindings_.action(*item, menu->addAction(QString()));
    widgets.at(image)->setContextMenu(menu);
  }
}

void MainWindow::buildStatus() {
  auto* status = new QGroupBox(content_);
  status->setAutoFillBackground(true);
  design_.place(status, layout::kGroupBox3);
  bindings_.group(m_.GroupBox3, status);
  auto* link = framedText(status);
  design_.place(link, layout::kStaticText2);
  bindings_.label(m_.StaticText2, link);
  const std::pair<ui::Label*, ui::Label*> versions[] = {{&m_.GroupBoxDeviceVersion, &m_.Label4},
                                                        {&m_.GroupBoxProgramVersion, &m_.Label3}};
  const layout::Rect places[] = {layout::kDeviceVersionGroup, layout::kProgramVersionGroup};
  int i = 0;
  for (const auto& [groupModel, labelModel] : versions) {
    auto* group = new QGroupBox(status);
    design_.place(group, places[i++]);
    bindings_.group(*groupModel, group);
    auto* label = new QLabel(group);
    design_.place(label, layout::kVersionLabel);
    bindings_.label(*labelModel, label);
  }
}

void MainWindow::buildPages() {
  auto* frame = new QGroupBox(content_);
  frame->setAutoFillBackground(true);
  design_.place(frame, layout::kGroupBox1);
  bindings_.group(m_.GroupBox1, frame);
  pages_ = new PageArea(m_.PageControl1, design_, frame);
  design_.place(pages_, layout::kPageControl);
  const Design& d = design_;

  auto button = [&](QWidget* page, ui::Button& model, layout::Rect r) {
    auto* w = new QPushButton(page);
    d.place(w, r);
    bindings_.button(model, w);
    return w;
  };
  auto list = [&](QWidget* page, ui::ListBox& model, layout::Rect r) {
    auto* w = new QListWidget(page);
    d.place(w, r);
    bindings_.list(model, w);
    return w;
  };
  auto combo = [&](QWidget* page, ui::ComboBox& model, layout::Rect r) {
    auto* w = new QComboBox(page);
    d.place(w, r);
    bindings_.comboBox(model, w);
  };
  // A column of check boxes from the page's top.
  auto checks = [&](QWidget* page, std::initializer_list<ui::CheckBox*> models) {
    int row = 0;
    for (ui::CheckBox* model : models) {
      auto* w = new QCheckBox(page);
      d.place(w, layout::checkBoxRow(row++));
      bindings_.checkBox(*model, w);
    }
  };
  auto framed = [&](QWidget* page, ui::Label& model, layout::Rect r) {
    QLabel* w = framedText(page);
    d.place(w, r);
    bindings_.label(model, w);
  };

  // "Статистика(прибор)"
  QWidget* p = pages_->page(m_.TabSheet3);
  button(p, m_.BitBtn2, layout::kBitBtn2);
  list(p, m_.TimeListBox, layout::kTimeListBox);
  button(p, m_.BitBtn3, layout::kBitBtn3);

  // "Обратный отсчет(прибор)"
  p = pages_->page(m_.TabSheet1);
  auto* countdown = new QGroupBox(p);
  d.place(countdown, layout::kGroupBox4);
  bindings_.group(m_.GroupBox4, countdown);
  combo(countdown, m_.ComboBox2, layout::kComboBox2);

  // "Настройки (прибор)"
  p = pages_->page(m_.TabSheet5);
  checks(p, {&m_.CheckBox3, &m_.CheckBox4, &m_.CheckBox6});

  // "Связь (ПИНГ)": the two picture buttons to the right of the edit field and the host list.
  p = pages_->page(m_.TabSheet7);
  auto* host = new QLineEdit(p);
  d.place(host, layout::kEdit1);
  bindings_.edit(m_.Edit1, host);
  button(p, m_.BitBtn1, layout::kBitBtn1)->setIcon(pictures::glyph(pictures::Glyph::Add));
  combo(p, m_.ComboBox1, layout::kComboBox1);
  button(p, m_.BitBtn4, layout::kBitBtn4)->setIcon(pictures::glyph(pictures::Glyph::Delete));
  list(p, m_.ListBox1, layout::kListBox1);

  // "Видеоадаптеры (программа)"
  p = pages_->page(m_.TabSheet4);
  auto* tree = new QTreeWidget(p);
  tree->setHeaderHidden(true);
  tree->setIndentation(d.px(layout::kTreeIndent));
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  d.place(tree, layout::kDeviceTreeView);
  bindings_.tree(m_.DeviceTreeView, tree);
  framed(p, m_.StaticText1, layout::kStaticText1);
  framed(p, m_.StaticText3, layout::kStaticText3);
  button(p, m_.BitBtn5, layout::kBitBtn5);
  auto* rule = new QFrame(p);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  d.place(rule, layout::kRule);
  auto* action = new QLabel(p);
  d.place(action, layout::kStaticText4);
  bindings_.label(m_.StaticText4, action);
  combo(p, m_.ComboBox3, layout::kComboBox3);

  // "Настройки (программы)"
  p = pages_->page(m_.TabSheet6);
  checks(p, {&m_.CheckBox2, &m_.CheckBox1, &m_.CheckBox5, &m_.CheckBox7});

  // "Нагрузка и температура (программа)"
  app::HealthPage& h = *m_.Health;
  p = pages_->page(h.TabSheetHealth);
  list(p, h.HealthList, layout::kHealthList);
  auto* state = new QLabel(p);
  d.place(state, layout::kHealthState);
  bindings_.label(h.HealthState, state);
  auto check = [&](ui::CheckBox& model, layout::Rect r) {
    auto* w = new QCheckBox(p);
    d.place(w, r);
    bindings_.checkBox(model, w);
  };
  check(h.LowLoadCheck, layout::kLowLoadCheck);
  combo(p, h.LowLoadPercent, layout::kLowLoadPercent);
  combo(p, h.LowLoadMinutes, layout::kLowLoadMinutes);
  check(h.LowLoadOnline, layout::kLowLoadOnline);
  combo(p, h.LowLoadAction, layout::kLowLoadAction);
  check(h.HotCheck, layout::kHotCheck);
  combo(p, h.HotCelsius, layout::kHotCelsius);
  combo(p, h.HotAction, layout::kHotAction);

  pages_->bind(bindings_);
}

void MainWindow::buildBottomAndHidden() {
  auto* bottom = new QListWidget(content_);
  design_.place(bottom, layout::kHistoryList);
  bindings_.list(m_.HistoryList, bottom);

  // Controls that the window holds and nothing ever shows.
  auto* trace = new QListWidget(content_);
  design_.place(trace, layout::kHistoryListBox);
  bindings_.list(m_.HistoryListBox, trace);
  auto* info = new QPushButton(content_);
  design_.place(info, layout::kInfoButton);
  bindings_.button(m_.InfoButton, info);
  auto* outputs = new QGroupBox(content_);
  design_.place(outputs, layout::kGroupBox5);
  bindings_.group(m_.GroupBox5, outputs);
  int n = 0;
  for (ui::Switch* sw : {&m_.JvSwitch1, &m_.JvSwitch2, &m_.JvSwitch3, &m_.JvSwitch4, &m_.JvSwitch5, &m_.JvSwitch6}) {
    auto* w = new ToggleSwitch(outputs);
    design_.place(w, layout::kFirstSwitch.translated(n++ * layout::kSwitchStep, 0));
    bindings_.toggle(*sw, w);
  }
}

void MainWindow::syncWindow() {
  const QScopedValueRollback guard(syncing_, true);
  setWindowTitle(QString::fromStdString(m_.form.caption()));
  if (m_.form.visible()) {
    if (m_.form.minimized()) {
      if (!isMinimized()) showMinimized();
    } else if (!isVisible() || isMinimized()) {
      showNormal();
    }
    if (m_.form.raiseCount() != raiseCount_) {
      raise();
      activateWindow();
    }
  } else if (trayAvailable()) {
    hide();
  } else if (!isVisible() || !isMinimized()) {
    // Hidden in the model, but with no notification area the tray icon is no way back: the
    // window stays minimized with its taskbar button instead.
    showMinimized();
  }
  raiseCount_ = m_.form.raiseCount();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The window offers no close command once start-up has removed it; a close from outside (the
  // window manager) then does nothing, as the missing system menu item would. Without a
  // notification area there is no tray menu to end the program with: the close then asks as the
  // tray's "Закрыть программу" does.
  event->ignore();
  if (m_.form.closeCommand())
    m_.form.userClose();
  else if (!trayAvailable())
    m_.N6Click();
}

void MainWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Hidden in the tray, the window may stay so for days: its drawing surface (the size of the
  // window, shared with the X server) is let go, and the next showing draws the whole window
  // into a new one. A minimized window keeps its own.
  if (!event->spontaneous())
    if (QBackingStore* store = backingStore()) store->resize(QSize(1, 1));
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || syncing_) return;
  const Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
  if (isMaximized()) {
    // Maximize is not one of the window's commands: back to its design size.
    const QScopedValueRollback guard(syncing_, true);
    setWindowState(windowState() & ~Qt::WindowMaximized);
    return;
  }
  const bool wasMinimized = old & Qt::WindowMinimized;
  if (isMinimized() && !wasMinimized) {
    m_.form.userMinimize();
  } else if (!isMinimized() && wasMinimized && !m_.form.visible()) {
    // Restored from the taskbar while hidden for want of a notification area: the user took the
    // way back that the tray icon would have offered.
    m_.JvTrayIcon1.showApplication(m_.form, m_.application);
  }
}

}  // namespace frontend::qt
