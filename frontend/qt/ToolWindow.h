#pragma once
// The countdown window TTool as a plain top-level window: centred on the screen, sized to its
// content; its close box and Esc hide it through the model.
#include <QWidget>

#include "frontend/qt/Binding.h"
#include "frontend/qt/Design.h"
#include "watch/ToolForm.h"

namespace frontend::qt {

class QtDesktop;

class ToolWindow : public QWidget {
 public:
  ToolWindow(watch::TTool& model, QtDesktop& desktop);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void syncForm();

  watch::TTool& m_;
  Design design_;
  Bindings bindings_;
  int raiseCount_ = 0;
};

}  // namespace frontend::qt
