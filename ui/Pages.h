#pragma once
#include <string>
#include <vector>

#include "ui/Control.h"

namespace ui {

// One page of a page set. `visible` says whether the page is shown; `tabVisible` whether its tab
// is. The program hides every tab, so a shown page's caption is the one tab above it.
class TabSheet : public Control {
 public:
  TabSheet(std::string name, std::string caption) : Control(std::move(name), std::move(caption)) {
    setVisible(false);
  }
  bool tabVisible() const { return tabVisible_; }
  void setTabVisible(bool visible);

 private:
  bool tabVisible_ = false;
};

class PageControl : public Control {
 public:
  using Control::Control;
  void addPage(TabSheet& page) { pages_.push_back(&page); }
  const std::vector<TabSheet*>& pages() const { return pages_; }
  // Shows `page` as the only and active page.
  void showOnly(TabSheet& page);
  // Hides every page (the unlinked look).
  void hideAll();
  // The page that is shown, or null.
  TabSheet* activePage() const;

 private:
  std::vector<TabSheet*> pages_;
};

// The outlook-style navigation bar: pages of large buttons, each opened by a header button.
class OutlookBar : public Control {
 public:
  struct Page {
    std::string caption;
    bool enabled = true;
    std::vector<Button*> buttons;
  };
  using Control::Control;

  int addPage(std::string caption);
  void addButton(int page, Button& button);
  const std::vector<Page>& pages() const { return pages_; }

  int activePage() const { return activePage_; }
  void setActivePage(int page);
  bool pageEnabled(int page) const { return pages_.at(static_cast<size_t>(page)).enabled; }
  void setPageEnabled(int page, bool enabled);
  // The user pressed a page's header button.
  void userOpenPage(int page);
  // The user pressed a button: only a button on an enabled page can be pressed.
  void userClickButton(Button& button);

 private:
  std::vector<Page> pages_;
  int activePage_ = 0;
};

}  // namespace ui
