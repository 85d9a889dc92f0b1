#include "frontend/qt/QtDesktop.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "ui/Form.h"

namespace frontend::qt {

platform::BoxAnswer QtDesktop::messageBox(const platform::MessageBoxRequest& request) {
  using platform::BoxAnswer;
  QMessageBox box(main_ && main_->isVisible() ? main_.data() : nullptr);
  box.setWindowTitle(QString::fromStdString(request.caption));
  box.setText(QString::fromStdString(request.text));
  switch (request.icon) {
    case platform::BoxIcon::Information: box.setIcon(QMessageBox::Information); break;
    case platform::BoxIcon::Question: box.setIcon(QMessageBox::Question); break;
    case platform::BoxIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case platform::BoxIcon::Error: box.setIcon(QMessageBox::Critical); break;
  }
  if (request.buttons == platform::BoxButtons::Ok) {
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return BoxAnswer::Ok;
  }
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(request.defaultButton == BoxAnswer::No ? QMessageBox::No : QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
}

void QtDesktop::showError(const std::string& text) {
  QMessageBox box(main_ && main_->isVisible() ? main_.data() : nullptr);
  box.setWindowTitle(QApplication::applicationName());
  box.setIcon(QMessageBox::Critical);
  box.setText(QString::fromStdString(text));
  box.exec();
}

std::optional<std::string> QtDesktop::saveFileDialog(const platform::SaveDialogRequest& request) {
  QFileDialog dialog(main_.data());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setNameFilter(QString::fromStdString(request.filter));
  dialog.selectFile(QString::fromStdString(request.initialName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

bool QtDesktop::setClipboardText(const std::string& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  clipboard->setText(QString::fromStdString(text));
  return true;
}

void QtDesktop::showModal(ui::Form& dialog) {
  auto it = windows_.find(&dialog);
  QWidget* widget = it == windows_.end() ? nullptr : it->second.data();
  dialog.show();
  if (auto* qdialog = qobject_cast<QDialog*>(widget)) {
    qdialog->exec();
  } else if (widget) {
    // A plain window shown modally: wait until the model hides it.
    widget->setWindowModality(Qt::ApplicationModal);
    QEventLoop wait;
    while (dialog.visible()) wait.processEvents(QEventLoop::WaitForMoreEvents);
  }
  dialog.hide();
}

void QtDesktop::openUrl(const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); }

}  // namespace frontend::qt
