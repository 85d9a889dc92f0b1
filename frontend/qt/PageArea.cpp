#include "frontend/qt/PageArea.h"

#include <QFrame>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <algorithm>

#include "frontend/qt/Layout.h"

namespace frontend::qt {
namespace {
// A caption with the deepest descender and the tallest brackets of the page captions: a larger
// font (or dpi) gets the tab height this caption needs, never less than the design's.
const char* const kTallestCaption = "Настройки (прибор)";
}

PageArea::PageArea(ui::PageControl& model, const Design& design, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QString::fromStdString(model.name()));
  tabs_ = new QTabBar(this);
  tabs_->setObjectName(objectName() + "Tabs");
  tabs_->setDrawBase(false);
  tabs_->setExpanding(false);
  tabs_->setFocusPolicy(Qt::NoFocus);
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setFrameShadow(QFrame::Raised);
  stack_ = new QStackedWidget(frame);
  empty_ = new QWidget(stack_);
  stack_->addWidget(empty_);
  for (ui::TabSheet* sheet : model.pages()) {
    auto* page = new QWidget(stack_);
    page->setObjectName(QString::fromStdString(sheet->name()));
    stack_->addWidget(page);
    pages_[sheet] = page;
  }
  const QRect area = design.rect(0, 0, layout::kPageControl.w, layout::kPageControl.h);
  tabs_->addTab(QString::fromUtf8(kTallestCaption));
  const int tabHeight = std::max(design.px(layout::kTabHeight), tabs_->sizeHint().height());
  tabs_->removeTab(0);
  tabs_->setGeometry(0, 0, area.width(), tabHeight);
  frame->setGeometry(0, tabHeight - 1, area.width(), area.height() - tabHeight + 1);
  const int inset = design.px(layout::kPageInset);
  stack_->setGeometry(inset, inset, frame->width() - 2 * inset, frame->height() - 2 * inset);
}

void PageArea::bind(Bindings& bindings) {
  bindings.observe(model_, [this] { repaintPages(); });
  for (ui::TabSheet* sheet : model_.pages()) bindings.observe(*sheet, [this] { repaintPages(); });
}

void PageArea::repaintPages() {
  const QSignalBlocker block(tabs_);
  const ui::TabSheet* shown = model_.activePage();
  while (tabs_->count() > 0) tabs_->removeTab(0);
  if (shown) {
    tabs_->addTab(QString::fromStdString(shown->caption()));
    stack_->setCurrentWidget(pages_.at(shown));
  } else {
    stack_->setCurrentWidget(empty_);
  }
  for (const auto& [sheet, page] : pages_) page->setEnabled(sheet->enabled());
}

}  // namespace frontend::qt
