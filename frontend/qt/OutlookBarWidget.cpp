#include "frontend/qt/OutlookBarWidget.h"

#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

#include "frontend/qt/Layout.h"
#include "frontend/qt/Pictures.h"
#include "frontend/qt/PictureBox.h"

namespace frontend::qt {

OutlookBarWidget::OutlookBarWidget(ui::OutlookBar& model, const Design& design, Bindings& bindings, QWidget* parent)
    : QWidget(parent), model_(model), design_(design) {
  setObjectName(QString::fromStdString(model.name()));
  setAutoFillBackground(true);
  setStyleSheet(
      "QToolButton { color: white; border: 1px solid transparent; border-radius: 3px;"
      " background: rgba(0,0,0,70); }"
      "QToolButton:hover { border-color: rgba(255,255,255,140); background: rgba(255,255,255,30); }"
      "QToolButton:pressed { background: rgba(0,0,0,60); }"
      "QToolButton:disabled { color: rgb(175,175,175); }"
      "#OutlookPage { background: rgb(128,128,128); }"
      // Over the board the buttons are nearly opaque, so that its print never runs into a caption.
      "#OutlookBoardPage QToolButton { background: rgba(4,28,14,205); border-color: rgba(170,210,180,80); }"
      "#OutlookBoardPage QToolButton:hover { background: rgba(24,80,46,215); border-color: rgba(255,255,255,150); }"
      "#OutlookBoardPage QToolButton:pressed { background: rgba(0,12,6,225); }");
  for (size_t i = 0; i < model.pages().size(); ++i) {
    const ui::OutlookBar::Page& page = model.pages()[i];
    Page widgets;
    widgets.header = new QPushButton(QString::fromStdString(page.caption), this);
    widgets.header->setObjectName(QString("%1Page%2").arg(objectName()).arg(i));
    widgets.header->setFont(design.font(13, true));
    const int index = static_cast<int>(i);
    QObject::connect(widgets.header, &QPushButton::clicked, this, [this, index] { model_.userOpenPage(index); });
    // The device page shows the board behind its buttons; the others the bar's plain grey.
    widgets.content = new PictureBox(this);
    widgets.content->setObjectName(i == 0 ? "OutlookBoardPage" : "OutlookPage");
    widgets.content->setAttribute(Qt::WA_StyledBackground);
    for (ui::Button* button : page.buttons) {
      auto* tool = new QToolButton(widgets.content);
      // The short row under a page's four buttons has room for its text alone.
      if (widgets.buttons.size() < static_cast<size_t>(layout::kOutlookButtonsOfAPage)) {
        tool->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tool->setIcon(pictures::glyph(::frontend::pictures::glyphForButton(button->name())));
        tool->setIconSize(QSize(design.px(layout::kOutlookGlyph), design.px(layout::kOutlookGlyph)));
      } else {
        tool->setToolButtonStyle(Qt::ToolButtonTextOnly);
      }
      tool->setFont(design.font(13, true));
      tool->setCursor(Qt::PointingHandCursor);
      QObject::connect(tool, &QToolButton::clicked, this, [this, button] { model_.userClickButton(*button); });
      widgets.buttons.emplace_back(button, tool);
    }
    pages_.push_back(widgets);
  }
  for (size_t i = 0; i < pages_.size(); ++i)
    for (auto& [button, tool] : pages_[i].buttons)
      bindings.observe(*button, [this, i, button = button, tool = tool] { repaintButton(pages_[i], *button, tool); });
  bindings.observe(model, [this] { repaintBar(); });
}

void OutlookBarWidget::repaintButton(const Page& page, ui::Button& button, QToolButton* widget) const {
  const QSignalBlocker block(widget);
  const size_t index = static_cast<size_t>(&page - pages_.data());
  widget->setObjectName(QString::fromStdString(button.name()));
  widget->setText(QString::fromStdString(button.caption()));
  widget->setHidden(!button.visible());
  widget->setEnabled(button.enabled() && model_.pageEnabled(static_cast<int>(index)));
}

void OutlookBarWidget::repaintBar() {
  for (size_t i = 0; i < pages_.size(); ++i) {
    const bool enabled = model_.pageEnabled(static_cast<int>(i));
    pages_[i].header->setText(QString::fromStdString(model_.pages()[i].caption));
    pages_[i].header->setEnabled(enabled);
    for (auto& [button, tool] : pages_[i].buttons) repaintButton(pages_[i], *button, tool);
  }
  arrange();
}

void OutlookBarWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

std::vector<QRect> OutlookBarWidget::buttonPlaces(const Design& design, int count, int width) {
  // Summed in screen pixels as the four buttons always were, so that they keep their places.
  std::vector<QRect> places;
  int by = design.px(layout::kOutlookButtonTop);
  for (int index = 0; index < count; ++index) {
    if (index == layout::kOutlookButtonsOfAPage)
      by += design.px(layout::kOutlookShortGap) - design.px(layout::kOutlookButtonGap);
    const layout::Size size = layout::outlookButtonSize(index);
    const int bw = design.px(size.w);
    places.emplace_back((width - bw) / 2, by, bw, design.px(size.h));
    by += design.px(size.h) +
          design.px(index < layout::kOutlookButtonsOfAPage ? layout::kOutlookButtonGap : layout::kOutlookShortGap);
  }
  return places;
}

void OutlookBarWidget::arrange() {
  const int header = design_.px(layout::kOutlookHeader);
  const int active = model_.activePage();
  const int count = static_cast<int>(pages_.size());
  const int contentHeight = std::max(0, height() - header * count);
  int y = 0;
  for (int i = 0; i < count; ++i) {
    Page& page = pages_[static_cast<size_t>(i)];
    page.header->setGeometry(0, y, width(), header);
    y += header;
    const bool open = i == active;
    page.content->setVisible(open);
    if (!open) continue;
    page.content->setGeometry(0, y, width(), contentHeight);
    if (i == 0 && !page.content->size().isEmpty() && boardSize_ != page.content->size()) {
      boardSize_ = page.content->size();
      page.content->setDrawing([size = boardSize_] { return pictures::board(Design(1.0), size); });
    }
    const std::vector<QRect> places = buttonPlaces(design_, static_cast<int>(page.buttons.size()), width());
    for (size_t b = 0; b < page.buttons.size(); ++b) page.buttons[b].second->setGeometry(places[b]);
    y += contentHeight;
  }
}

}  // namespace frontend::qt
