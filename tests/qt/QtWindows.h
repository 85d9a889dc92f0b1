#pragma once
// The three model windows rendered by the Qt front end on the offscreen platform.
#include <QApplication>

#include "frontend/qt/HidDialog.h"
#include "frontend/qt/MainWindow.h"
#include "frontend/qt/QtDesktop.h"
#include "frontend/qt/ToolWindow.h"
#include "tests/app/MainFormFixture.h"

namespace korvel_test {

inline QApplication& qtApplication() {
  static int argc = 1;
  static char name[] = "test_qt";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);  // lives for the whole test program
  return *app;
}

// A base, so that the application exists before the windows that are members.
struct WithQtApplication {
  WithQtApplication() { qtApplication(); }
};

struct QtWindows : WithQtApplication, Windows {
  frontend::qt::QtDesktop qtDesktop;
  frontend::qt::MainWindow main{m(), qtDesktop};
  frontend::qt::HidDialog chooser{*program.HID(), qtDesktop, &main};
  frontend::qt::ToolWindow tool{*program.Tool(), qtDesktop};

  template <class W>
  W* in(QWidget& window, const std::string& name) {
    return window.findChild<W*>(QString::fromStdString(name));
  }
};

}  // namespace korvel_test
