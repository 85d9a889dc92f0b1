#pragma once
// The page area: a page set whose tabs are all hidden. At most one page is shown, and its caption
// is then the single tab above it; with no page shown the area is an empty frame.
#include <map>
#include <memory>

#include "frontend/win32/Design.h"
#include "frontend/win32/Panel.h"
#include "ui/Pages.h"

namespace frontend::win32 {

class PageArea : public Wnd {
 public:
  struct Args {
    Place place;
    const Design* design = nullptr;
    ui::PageControl* model = nullptr;
  };
  bool Create(const Args& args);
  // The window that holds a page's controls, in design coordinates from its top left corner.
  HWND page(const ui::TabSheet& sheet) const { return pages_.at(&sheet)->hwnd(); }
  HWND tabs() const { return tabs_; }
  void repaint();
  void rescale(const Design& design, const RECT& rect);

 private:
  void arrange();

  const Design* design_ = nullptr;
  ui::PageControl* model_ = nullptr;
  HWND tabs_ = nullptr;
  std::map<const ui::TabSheet*, std::unique_ptr<Panel>> pages_;
};

}  // namespace frontend::win32
