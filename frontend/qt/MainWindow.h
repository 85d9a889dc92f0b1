#pragma once
// Renders the main window model TMainForm and forwards the user's input to it: the pictures and
// their hot spots, the status group, the navigation bar, the page area, the bottom list, the
// hidden controls and the notification-area icon.
#include <QWidget>
#include <memory>

#include "app/MainForm.h"
#include "frontend/qt/Binding.h"
#include "frontend/qt/Design.h"

namespace frontend::qt {

class PageArea;
class QtDesktop;
class Tray;

class MainWindow : public QWidget {
 public:
  MainWindow(app::TMainForm& model, QtDesktop& desktop);
  ~MainWindow() override;

  // Whether a notification area shows the tray icon now.
  bool trayAvailable() const;
  Tray& tray() { return *tray_; }
  // The session manager asks whether the logon may end: the end-session query.
  void sessionQuery();

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void buildPictures();
  void buildStatus();
  void buildPages();
  void buildBottomAndHidden();
  void syncWindow();

  app::TMainForm& m_;
  Design design_;
  std::unique_ptr<Tray> tray_;
  Bindings bindings_;  // after the tray: its observers are detached before the tray goes
  QWidget* content_ = nullptr;
  PageArea* pages_ = nullptr;
  int raiseCount_ = 0;
  bool syncing_ = false;
};

}  // namespace frontend::qt
