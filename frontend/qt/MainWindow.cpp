#include "frontend/qt/MainWindow.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "frontend/qt/QtDesktop.h"

namespace frontend::qt {
namespace {
QIcon emblem(QColor color) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(color);
  p.setPen(QPen(Qt::black, 2));
  p.drawEllipse(3, 3, 26, 26);
  return QIcon(pm);
}
}  // namespace

MainWindow::MainWindow(app::TMainForm& model, QtDesktop& desktop) : m_(model), desktop_(desktop) {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
  auto* layout = new QVBoxLayout(this);
  status_ = new QLabel(this);
  version_ = new QLabel(this);
  layout->addWidget(status_);
  layout->addWidget(version_);
  resize(969, 567);
  desktop_.setMainWindow(this);
  desktop_.registerWindow(m_.form, this);

  tray_ = new QSystemTrayIcon(this);
  trayMenu_ = std::make_unique<QMenu>();
  for (const ui::TrayIcon::MenuItem& item : m_.JvTrayIcon1.menu) {
    const std::string name = item.name;
    trayMenu_->addAction(QString::fromStdString(item.caption), [this, name] { m_.JvTrayIcon1.userMenuClick(name); });
  }
  tray_->setContextMenu(trayMenu_.get());
  QObject::connect(tray_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason r) {
    if (r == QSystemTrayIcon::DoubleClick) m_.JvTrayIcon1.userDblClick();
  });

  m_.form.setObserver([this] { syncWindow(); });
  m_.StaticText2.setObserver([this] { syncWindow(); });
  m_.Label3.setObserver([this] { syncWindow(); });
  m_.JvTrayIcon1.setObserver([this] { syncTray(); });
  syncWindow();
  syncTray();
}

MainWindow::~MainWindow() {
  m_.form.setObserver(nullptr);
  m_.StaticText2.setObserver(nullptr);
  m_.Label3.setObserver(nullptr);
  m_.JvTrayIcon1.setObserver(nullptr);
}

void MainWindow::syncWindow() {
  setWindowTitle(QString::fromStdString(m_.form.caption()));
  status_->setText(QString::fromStdString(m_.StaticText2.caption()));
  version_->setText(QString::fromStdString(m_.Label3.caption()));
  if (m_.form.visible() && !m_.form.minimized()) {
    if (!isVisible() || isMinimized()) showNormal();
  } else if (!m_.form.visible() && isVisible()) {
    hide();
  }
}

void MainWindow::syncTray() {
  tray_->setToolTip(QString::fromStdString(m_.JvTrayIcon1.hint()));
  const int image = m_.JvTrayIcon1.imageIndex();
  tray_->setIcon(image == 0 ? emblem(QColor(200, 30, 30)) : image == 1 ? emblem(QColor(30, 160, 60)) : emblem(Qt::gray));
  tray_->setVisible(m_.JvTrayIcon1.active());
}

void MainWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && isMinimized()) m_.form.userMinimize();
  QWidget::changeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The window offers no close command; a close from outside runs the model's close path.
  event->ignore();
  m_.form.close();
}

}  // namespace frontend::qt
