#include "ui/ListBox.h"

#include <algorithm>

#include "platform/Text.h"

namespace ui {

void ListBox::itemsChanged(ItemsChange change) {
  ++itemsRevision_;
  lastItemsChange_ = change;
  changed();
}

std::optional<ListBox::ItemsChange> ListBox::changeSince(uint64_t shown, int rows) const {
  if (shown == itemsRevision_) return std::nullopt;
  const ItemsChange& c = lastItemsChange_;
  const bool one = shown + 1 == itemsRevision_;
  const bool fits = (c.kind == ItemsChange::Added && rows + c.count == count() && c.index <= rows) ||
                    (c.kind == ItemsChange::Removed && rows - c.count == count() && c.index + c.count <= rows);
  if (one && fits) return c;
  return ItemsChange{ItemsChange::Reset, 0, count()};
}

void ListBox::setItems(std::vector<std::string> items) {
  items_.assign(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
  itemIndex_ = -1;
  itemsChanged({ItemsChange::Reset, 0, count()});
}

void ListBox::add(std::string text) {
  items_.push_back(std::move(text));
  itemsChanged({ItemsChange::Added, count() - 1, 1});
}

void ListBox::insert(int index, std::string text) {
  index = std::clamp(index, 0, count());
  items_.insert(items_.begin() + index, std::move(text));
  if (itemIndex_ >= index) ++itemIndex_;
  itemsChanged({ItemsChange::Added, index, 1});
}

void ListBox::remove(int index) {
  if (index < 0 || index >= count()) return;
  items_.erase(items_.begin() + index);
  if (itemIndex_ == index)
    itemIndex_ = -1;
  else if (itemIndex_ > index)
    --itemIndex_;
  itemsChanged({ItemsChange::Removed, index, 1});
}

void ListBox::clear() {
  if (items_.empty() && itemIndex_ == -1) return;
  const int had = count();
  items_.clear();
  itemIndex_ = -1;
  itemsChanged({ItemsChange::Removed, 0, had});
}

void ListBox::trimFront(int keep) {
  if (keep < 0 || count() <= keep) return;
  const int drop = count() - keep;
  items_.erase(items_.begin(), items_.begin() + drop);
  itemIndex_ = itemIndex_ >= drop ? itemIndex_ - drop : -1;
  itemsChanged({ItemsChange::Removed, 0, drop});
}

void ListBox::setItemIndex(int index) {
  if (index < 0 || index >= count()) index = -1;
  if (itemIndex_ == index) return;
  itemIndex_ = index;
  changed();
}

std::string ListBox::text() const { return itemIndex_ < 0 ? std::string() : items_[static_cast<size_t>(itemIndex_)]; }

int ListBox::indexOfIgnoreCase(const std::string& text) const {
  for (int i = 0; i < count(); ++i)
    if (platform::equalsIgnoreCase(items_[static_cast<size_t>(i)], text)) return i;
  return -1;
}

void ListBox::userSelect(int index) {
  if (!enabled()) return;
  setItemIndex(index);
  if (onClick) onClick();
  if (onChange) onChange();
}

void ProgressBar::setRange(int min, int max) {
  if (min_ == min && max_ == max) return;
  min_ = min;
  max_ = max;
  position_ = std::clamp(position_, min_, std::max(min_, max_));
  changed();
}

void ProgressBar::setPosition(int position) {
  position = std::clamp(position, min_, std::max(min_, max_));
  if (position_ == position) return;
  position_ = position;
  changed();
}

}  // namespace ui
