#pragma once
// Renders the main window model TMainForm as a Win32 window and forwards the user's input to
// it: the pictures and their hot spots, the status group, the navigation bar, the page area, the
// bottom list, the hidden controls and the notification-area icon. Places and sizes come from
// the shared layout, scaled to the dpi of the monitor that shows the window.
#include <memory>

#include "app/MainForm.h"
#include "frontend/win32/Binding.h"
#include "frontend/win32/Design.h"
#include "frontend/win32/OutlookBar.h"
#include "frontend/win32/PageArea.h"
#include "frontend/win32/Tray.h"
#include "frontend/win32/Win32Desktop.h"

namespace frontend::win32 {

class MainWindow : public Wnd {
 public:
  // `dpi` 0: the dpi of the monitor that the window appears on. When Windows makes no window,
  // hwnd() is null and nothing else may be used. `notify` is the notification area.
  MainWindow(app::TMainForm& model, Win32Desktop& desktop, int dpi = 0, Tray::NotifyIcon notify = Tray::systemArea());
  ~MainWindow() override;

  const Design& design() const { return *design_; }
  Bindings& bindings() { return *bindings_; }
  OutlookBar& bar() { return *bar_; }
  PageArea& pages() { return *pages_; }
  Tray& tray() { return *tray_; }
  // The window of a model control, or null.
  Wnd* windowOf(const ui::Control& control) const;

  std::optional<LRESULT> onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void build();
  void buildPictures();
  void buildStatus();
  void buildPages();
  void buildBottomAndHidden();
  void fitToContent();
  void syncWindow();
  // A close message from outside to the window or its tray: the main window's close.
  void closeFromOutside();

  app::TMainForm& m_;
  std::unique_ptr<Design> design_;
  std::unique_ptr<Tray> tray_;
  std::unique_ptr<Bindings> bindings_;  // after the tray: its observers are detached before the tray goes
  std::unique_ptr<OutlookBar> bar_;
  std::unique_ptr<PageArea> pages_;
  std::vector<std::unique_ptr<Rule>> rules_;
  int raiseCount_ = 0;
  bool syncing_ = false;
  bool closeRemoved_ = false;
};

}  // namespace frontend::win32
