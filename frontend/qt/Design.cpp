#include "frontend/qt/Design.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace frontend::qt {

Design Design::forScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  return Design(dpi > 0 ? dpi / 96.0 : 1.0);
}

int Design::px(int designPixels) const { return static_cast<int>(std::lround(designPixels * scale_)); }

void Design::place(QWidget* widget, int x, int y, int w, int h) const { widget->setGeometry(rect(x, y, w, h)); }

QFont Design::font(int designPixels, bool bold) const {
  QFont f;
  // "MS Sans Serif" is rarely present outside Windows; Liberation Sans keeps its proportions
  // closest, DejaVu Sans is the widest-spread face with Cyrillic.
  f.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"});
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(std::max(1, px(designPixels)));
  f.setBold(bold);
  return f;
}

}  // namespace frontend::qt
