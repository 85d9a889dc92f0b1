#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/Control.h"

namespace ui {

// A list of text items with at most one selected. The drop-down list rule lives here: selecting
// from code (setItemIndex) runs no change handler; only the user's pick (userSelect) does.
class ListBox : public Control {
 public:
  using Control::Control;
  std::function<void()> onChange;  // the user picked an item
  std::function<void()> onClick;   // a click on an entry (also a selection moved by keyboard)

  // A copy of the items; item(i) and count() read the list without copying it.
  std::vector<std::string> items() const { return {items_.begin(), items_.end()}; }
  int count() const { return static_cast<int>(items_.size()); }
  const std::string& item(int index) const { return items_.at(static_cast<size_t>(index)); }

  void setItems(std::vector<std::string> items);
  void add(std::string text);
  void insert(int index, std::string text);
  void remove(int index);
  void clear();
  // Keeps only the newest `keep` items, dropping from the front.
  void trimFront(int keep);

  int itemIndex() const { return itemIndex_; }
  // Selection by code: an index outside the items selects nothing (-1). Runs no handler.
  void setItemIndex(int index);
  // The text of the selected item, empty when nothing is selected.
  std::string text() const;
  // Case-insensitive whole-text search, -1 when absent.
  int indexOfIgnoreCase(const std::string& text) const;

  // The user picked an item: selection, then onClick and onChange.
  void userSelect(int index);

  // What the last change of the items did, so that a front end can repaint only that: `count`
  // items added at `index`, or removed from it; Reset: anything (new items).
  struct ItemsChange {
    enum Kind { Reset, Added, Removed } kind = Reset;
    int index = 0;
    int count = 0;
  };
  // Counts the changes of the items (not of the selection); lastItemsChange() is the newest one.
  uint64_t itemsRevision() const { return itemsRevision_; }
  const ItemsChange& lastItemsChange() const { return lastItemsChange_; }
  // What a view that shows `rows` rows, as the items were at revision `shown`, must do to show
  // them as they are now: the last change alone when it is the one change since and fits those
  // rows, Reset (show every item again) otherwise; nothing when nothing changed since.
  std::optional<ItemsChange> changeSince(uint64_t shown, int rows) const;

 private:
  void itemsChanged(ItemsChange change);

  // A deque: lines come and go at both ends (the probe list grows at the top, a bounded list drops
  // its oldest line), and neither may cost more with a longer list.
  std::deque<std::string> items_;
  int itemIndex_ = -1;
  uint64_t itemsRevision_ = 0;
  ItemsChange lastItemsChange_;
};

// A drop-down list: the same model as a list box.
using ComboBox = ListBox;

// A one-line text box.
class Edit : public Control {
 public:
  using Control::Control;
  const std::string& text() const { return caption(); }
  void setText(std::string text) { setCaption(std::move(text)); }
  void userSetText(std::string text) { setCaption(std::move(text)); }
};

class ProgressBar : public Control {
 public:
  using Control::Control;
  int min() const { return min_; }
  int max() const { return max_; }
  int position() const { return position_; }
  void setRange(int min, int max);
  void setPosition(int position);

 private:
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
};

}  // namespace ui
