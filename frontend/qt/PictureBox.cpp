#include "frontend/qt/PictureBox.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace frontend::qt {

PictureBox::PictureBox(QWidget* parent, Drawing drawing) : QWidget(parent) { setDrawing(std::move(drawing)); }

void PictureBox::setDrawing(Drawing drawing) {
  drawing_ = std::move(drawing);
  picture_ = QPixmap();
  update();
}

void PictureBox::paintEvent(QPaintEvent*) {
  if (picture_.isNull() && drawing_) picture_ = drawing_();
  if (picture_.isNull()) return;
  // Centred and cut to the widget, as the window's pictures are.
  QPainter p(this);
  const QSizeF size = picture_.deviceIndependentSize();
  p.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), picture_);
}

void PictureBox::hideEvent(QHideEvent* event) {
  // Let go while hidden: the next paint draws it again, as it was.
  picture_ = QPixmap();
  QWidget::hideEvent(event);
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  QWidget::mousePressEvent(event);
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (click && onClick) onClick();
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && onDblClick) onDblClick();
}

void PictureBox::contextMenuEvent(QContextMenuEvent* event) {
  if (menu_)
    menu_->exec(event->globalPos());
  else
    QWidget::contextMenuEvent(event);
}

}  // namespace frontend::qt
