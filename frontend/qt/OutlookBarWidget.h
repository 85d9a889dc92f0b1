#pragma once
// The outlook-style navigation bar: one header button per page (30 px, bold), the open page's
// column of large buttons between the headers above and below it, and a board picture behind the
// device page.
#include <QWidget>
#include <vector>

#include "frontend/qt/Binding.h"
#include "frontend/qt/Design.h"
#include "ui/Pages.h"

class QPushButton;
class QToolButton;

namespace frontend::qt {

class PictureBox;

class OutlookBarWidget : public QWidget {
 public:
  OutlookBarWidget(ui::OutlookBar& model, const Design& design, Bindings& bindings, QWidget* parent);
  // The places of an open page's `count` buttons in a page `width` wide, at the design's scale.
  static std::vector<QRect> buttonPlaces(const Design& design, int count, int width);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Page {
    QPushButton* header = nullptr;
    PictureBox* content = nullptr;
    std::vector<std::pair<ui::Button*, QToolButton*>> buttons;
  };
  void repaintBar();
  void repaintButton(const Page& page, ui::Button& button, QToolButton* widget) const;
  void arrange();

  ui::OutlookBar& model_;
  Design design_;
  std::vector<Page> pages_;
  QSize boardSize_;  // the size the board picture was drawn for
};

}  // namespace frontend::qt
