#include "frontend/qt/HidDialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "frontend/qt/Layout.h"
#include "frontend/qt/Pictures.h"
#include "frontend/qt/QtDesktop.h"

namespace frontend::qt {

HidDialog::HidDialog(device::THID& model, QtDesktop& desktop, QWidget* parent)
    : QDialog(parent), m_(model), design_(Design::forScreen()) {
  setObjectName(QString::fromStdString(m_.form.name()));
  setWindowIcon(pictures::programIcon());
  setFont(design_.font());
  setModal(true);
  setFixedSize(design_.px(layout::kChooserClient.w), design_.px(layout::kChooserClient.h));  // a dialog border: not resizable

  auto* text = new QLabel(this);
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  text->setFont(design_.font(13, true));
  design_.place(text, layout::kChooserText);
  bindings_.label(m_.StaticText1, text);
  auto* list = new QListWidget(this);
  list->viewport()->setCursor(Qt::PointingHandCursor);
  design_.place(list, layout::kDevListBox);
  bindings_.list(m_.DevListBox, list);
  auto* ok = new QPushButton(this);
  design_.place(ok, layout::kChooserOk);
  bindings_.button(m_.Button1, ok);

  desktop.registerWindow(m_.form, this);
  bindings_.observe(m_.form, [this] { syncForm(); });
}

void HidDialog::syncForm() {
  setWindowTitle(QString::fromStdString(m_.form.caption()));
  // Shown only through QtDesktop::showModal; the model ends the dialog by hiding it.
  if (!m_.form.visible() && isVisible()) QDialog::done(QDialog::Accepted);
}

void HidDialog::done(int result) {
  // Esc or the close box: the window closes in the model, whose hide ends the dialog.
  if (m_.form.visible())
    m_.form.userClose();
  if (isVisible()) QDialog::done(result);
}

}  // namespace frontend::qt
