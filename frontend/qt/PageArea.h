#pragma once
// The page area: a page set whose tabs are all hidden. At most one page is shown, and its
// caption is then the single tab above it; with no page shown the area is an empty frame.
#include <QWidget>
#include <map>

#include "frontend/qt/Binding.h"
#include "frontend/qt/Design.h"
#include "ui/Pages.h"

class QStackedWidget;
class QTabBar;

namespace frontend::qt {

class PageArea : public QWidget {
 public:
  PageArea(ui::PageControl& model, const Design& design, QWidget* parent);
  // Starts following the model; call once the pages hold their controls.
  void bind(Bindings& bindings);
  // The widget that holds a page's controls, in design coordinates from its top left corner.
  QWidget* page(const ui::TabSheet& sheet) const { return pages_.at(&sheet); }

 private:
  void repaintPages();

  ui::PageControl& model_;
  QTabBar* tabs_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QWidget* empty_ = nullptr;
  std::map<const ui::TabSheet*, QWidget*> pages_;
};

}  // namespace frontend::qt
