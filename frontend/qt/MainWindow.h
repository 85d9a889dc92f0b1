#pragma once
// Renders the main window model and forwards the user's input to it.
#include <QSystemTrayIcon>
#include <QWidget>
#include <memory>

#include "app/MainForm.h"

class QLabel;
class QMenu;

namespace frontend::qt {

class QtDesktop;

class MainWindow : public QWidget {
 public:
  MainWindow(app::TMainForm& model, QtDesktop& desktop);
  ~MainWindow() override;

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void syncWindow();
  void syncTray();

  app::TMainForm& m_;
  QtDesktop& desktop_;
  QLabel* status_ = nullptr;
  QLabel* version_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  std::unique_ptr<QMenu> trayMenu_;
};

}  // namespace frontend::qt
