#include "ui/Pages.h"

namespace ui {

void TabSheet::setTabVisible(bool visible) {
  if (tabVisible_ == visible) return;
  tabVisible_ = visible;
  changed();
}

void PageControl::showOnly(TabSheet& page) {
  for (TabSheet* p : pages_)
    if (p != &page) p->setVisible(false);
  page.setVisible(true);
  changed();
}

void PageControl::hideAll() {
  for (TabSheet* p : pages_) p->setVisible(false);
  changed();
}

TabSheet* PageControl::activePage() const {
  for (TabSheet* p : pages_)
    if (p->visible()) return p;
  return nullptr;
}

int OutlookBar::addPage(std::string caption) {
  pages_.push_back(Page{std::move(caption), true, {}});
  return static_cast<int>(pages_.size()) - 1;
}

void OutlookBar::addButton(int page, Button& button) { pages_.at(static_cast<size_t>(page)).buttons.push_back(&button); }

void OutlookBar::setActivePage(int page) {
  if (page < 0 || page >= static_cast<int>(pages_.size()) || activePage_ == page) return;
  activePage_ = page;
  changed();
}

void OutlookBar::setPageEnabled(int page, bool enabled) {
  Page& p = pages_.at(static_cast<size_t>(page));
  if (p.enabled == enabled) return;
  p.enabled = enabled;
  changed();
}

void OutlookBar::userOpenPage(int page) {
  if (page >= 0 && page < static_cast<int>(pages_.size()) && pages_[static_cast<size_t>(page)].enabled) setActivePage(page);
}

void OutlookBar::userClickButton(Button& button) {
  for (const Page& p : pages_)
    for (Button* b : p.buttons)
      if (b == &button) {
        if (p.enabled) button.userClick();
        return;
      }
}

}  // namespace ui
