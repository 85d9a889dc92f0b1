#pragma once
// The window's design: positions and sizes are given in pixels at 96 dpi and scaled to the
// screen's logical dpi, and the window font stands in for "MS Sans Serif" at 13 px.
#include <QFont>
#include <QRect>

#include "frontend/layout/Layout.h"

class QWidget;

namespace frontend::qt {

namespace layout = ::frontend::layout;

class Design {
 public:
  explicit Design(double scale = 1.0) : scale_(scale) {}
  // The scale of the primary screen (1 at 96 dpi).
  static Design forScreen();

  double scale() const { return scale_; }
  int px(int designPixels) const;
  QRect rect(int x, int y, int w, int h) const { return {px(x), px(y), px(w), px(h)}; }
  QRect rect(layout::Rect r) const { return rect(r.x, r.y, r.w, r.h); }
  void place(QWidget* widget, int x, int y, int w, int h) const;
  void place(QWidget* widget, layout::Rect r) const { place(widget, r.x, r.y, r.w, r.h); }
  // The window font: close to "MS Sans Serif" 13 px, with fallbacks that have Cyrillic.
  QFont font(int designPixels = layout::kFontPixels, bool bold = false) const;

 private:
  double scale_;
};

}  // namespace frontend::qt
