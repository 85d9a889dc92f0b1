#pragma once
// A picture of the window, centred and cut to its box, that may react to the mouse: click,
// double click and a right-click menu. Without a pixmap it is transparent and acts as a hot
// spot on the picture beneath it.
#include <QPixmap>
#include <QWidget>
#include <functional>

class QMenu;

namespace frontend::qt {

class PictureBox : public QWidget {
 public:
  explicit PictureBox(QWidget* parent, QPixmap picture = {});

  std::function<void()> onClick;
  std::function<void()> onDblClick;
  void setContextMenu(QMenu* menu) { menu_ = menu; }
  void setPicture(QPixmap picture);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QPixmap picture_;
  QMenu* menu_ = nullptr;
  bool pressed_ = false;
};

}  // namespace frontend::qt
