#pragma once
// The window's design: positions and sizes are given in pixels at 96 dpi and scaled to the
// screen's logical dpi, and the window font stands in for "MS Sans Serif" at 13 px.
#include <QFont>
#include <QRect>

class QWidget;

namespace frontend::qt {

class Design {
 public:
  explicit Design(double scale = 1.0) : scale_(scale) {}
  // The scale of the primary screen (1 at 96 dpi).
  static Design forScreen();

  double scale() const { return scale_; }
  int px(int designPixels) const;
  QRect rect(int x, int y, int w, int h) const { return {px(x), px(y), px(w), px(h)}; }
  void place(QWidget* widget, int x, int y, int w, int h) const;
  // The window font: close to "MS Sans Serif" 13 px, with fallbacks that have Cyrillic.
  QFont font(int designPixels = 13, bool bold = false) const;

 private:
  double scale_;
};

}  // namespace frontend::qt
