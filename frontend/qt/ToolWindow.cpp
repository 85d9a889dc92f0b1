#include "frontend/qt/ToolWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QKeyEvent>

#include "frontend/qt/Layout.h"
#include "frontend/qt/Pictures.h"
#include "frontend/qt/QtDesktop.h"

namespace frontend::qt {

ToolWindow::ToolWindow(watch::TTool& model, QtDesktop& desktop) : m_(model), design_(Design::forScreen()) {
  // A fixed single border with a close box. While it counts down to a forced reboot it stays above
  // the other windows: one click on the main window must not bury the warning.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint);
  setObjectName(QString::fromStdString(m_.form.name()));
  setWindowIcon(pictures::programIcon());
  setFont(design_.font());
  setFixedSize(design_.px(layout::kToolClient.w), design_.px(layout::kToolClient.h));

  auto* text = new QLabel(this);
  text->setAlignment(Qt::AlignCenter);
  design_.place(text, layout::kToolText);
  bindings_.label(m_.StaticText1, text);
  auto* bar = new QProgressBar(this);
  bar->setTextVisible(false);
  design_.place(bar, layout::kToolBar);
  bindings_.progress(m_.ProgressBar1, bar);
  auto* cancel = new QPushButton(this);
  cancel->setCursor(Qt::PointingHandCursor);
  design_.place(cancel, layout::kToolCancel);
  bindings_.button(m_.BitBtn1, cancel);

  desktop.registerWindow(m_.form, this);
  bindings_.observe(m_.form, [this] { syncForm(); });
}

void ToolWindow::syncForm() {
  setWindowTitle(QString::fromStdString(m_.form.caption()));
  if (m_.form.visible()) {
    if (!isVisible()) {
      if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
      }
      show();
    }
    if (m_.form.raiseCount() != raiseCount_) {
      raise();
      activateWindow();
    }
  } else {
    hide();
  }
  raiseCount_ = m_.form.raiseCount();
}

void ToolWindow::keyPressEvent(QKeyEvent* event) {
  // The cancel kind of button: Esc presses it, wherever the focus is in the window.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
    m_.BitBtn1.userClick();
  else
    QWidget::keyPressEvent(event);
}

void ToolWindow::closeEvent(QCloseEvent* event) {
  // The close box only hides the window, through the model.
  event->ignore();
  m_.form.userClose();
}

}  // namespace frontend::qt
