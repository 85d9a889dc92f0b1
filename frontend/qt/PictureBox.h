#pragma once
// A picture of the window, centred and cut to its box, that may react to the mouse: click,
// double click and a right-click menu. Without a drawing it is transparent and acts as a hot
// spot on the picture beneath it.
// The picture is drawn when the box is first painted and let go when the box is hidden (its
// window hidden in the tray, its page of the navigation bar closed), so that a window that
// started hidden, or has been hidden since, holds none of its pictures.
#include <QPixmap>
#include <QWidget>
#include <functional>

class QMenu;

namespace frontend::qt {

class PictureBox : public QWidget {
 public:
  using Drawing = std::function<QPixmap()>;

  explicit PictureBox(QWidget* parent, Drawing drawing = {});

  std::function<void()> onClick;
  std::function<void()> onDblClick;
  void setContextMenu(QMenu* menu) { menu_ = menu; }
  void setDrawing(Drawing drawing);
  bool holdsPicture() const { return !picture_.isNull(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  Drawing drawing_;
  QPixmap picture_;  // drawn from drawing_ on the first paint since the box was last shown
  QMenu* menu_ = nullptr;
  bool pressed_ = false;
};

}  // namespace frontend::qt
