#include "frontend/qt/ToggleSwitch.h"

#include <QPainter>

namespace frontend::qt {

QSize ToggleSwitch::sizeHint() const {
  const QFontMetrics fm(font());
  return {std::max(fm.horizontalAdvance(text()) + 4, 40), fm.height() + 24};
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QFontMetrics fm(font());
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  p.drawText(QRect(0, 0, width(), fm.height()), Qt::AlignCenter, text());
  const QRectF track(width() / 2.0 - 18, fm.height() + 4, 36, 16);
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.setBrush(on_ ? QColor(40, 170, 70) : QColor(200, 200, 200));
  p.drawRoundedRect(track, 8, 8);
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(on_ ? track.right() - 15 : track.left() + 1, track.top() + 1, 14, 14));
}

}  // namespace frontend::qt
