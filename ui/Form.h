#pragma once
#include <string>
#include <vector>

#include "ui/Control.h"

namespace ui {

// A top-level window. `visible` is whether it is shown at all; a shown window may be minimized.
class Form : public Control {
 public:
  using Control::Control;
  Form(std::string name, std::string caption) : Control(std::move(name), std::move(caption)) { setVisible(false); }

  std::function<void()> onShow;      // the window became visible
  std::function<void()> onClose;     // the close handler of the window
  std::function<void()> onMinimize;  // the user minimized the window

  bool minimized() const { return minimized_; }
  void setMinimized(bool minimized);
  // Whether the window is on screen: shown and not minimized.
  bool showing() const { return visible() && !minimized_; }
  // Makes the window visible and brings it to the front (raised counts the requests).
  void show();
  // Hides the window; for a modal dialog this ends the dialog.
  void hide() { setVisible(false); }
  // Closes the window: runs the close handler, then hides it.
  void close();
  int raiseCount() const { return raiseCount_; }

  // The window system reports the user's minimize.
  void userMinimize();
  // The user closed the window with its close box.
  void userClose() { close(); }

  // Whether a close box and a Close command are offered.
  bool closeCommand() const { return closeCommand_; }
  void setCloseCommand(bool offered);

 private:
  bool minimized_ = false;
  bool closeCommand_ = true;
  int raiseCount_ = 0;
};

// The application: its title and whether its taskbar button shows.
struct Application {
  std::string title;
  bool taskbarButton = true;
};

// The notification-area icon. Image -1 (and any index without an image) shows the icon's own
// picture; 0 is the red emblem, 1 the green one.
class TrayIcon : public Control {
 public:
  struct MenuItem {
    std::string name;
    std::string caption;
    std::function<void()> onClick;
  };
  using Control::Control;

  std::function<void()> onDblClick;
  std::vector<MenuItem> menu;

  const std::string& hint() const { return caption(); }
  int imageIndex() const { return imageIndex_; }
  void setImageIndex(int index);
  bool active() const { return active_; }
  void setActive(bool active);

  // Hide the application: the main window and its taskbar button disappear.
  void hideApplication(Form& mainForm, Application& app);
  // Show the application: restored and shown with its taskbar button.
  void showApplication(Form& mainForm, Application& app);

  void userDblClick();
  void userMenuClick(const std::string& itemName);

 private:
  int imageIndex_ = 2;
  bool active_ = false;
};

}  // namespace ui
