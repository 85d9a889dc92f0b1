#include "ui/TreeView.h"

namespace ui {

int TreeView::addTopNode(std::string text) {
  nodes_.push_back(Node{std::move(text), {}});
  changed();
  return static_cast<int>(nodes_.size()) - 1;
}

void TreeView::addChild(int node, std::string text) {
  if (node < 0 || node >= static_cast<int>(nodes_.size())) return;
  nodes_[static_cast<size_t>(node)].children.push_back(std::move(text));
  changed();
}

void TreeView::deleteTopNode(int node) {
  if (node < 0 || node >= static_cast<int>(nodes_.size())) return;
  nodes_.erase(nodes_.begin() + node);
  changed();
}

void TreeView::clear() {
  if (nodes_.empty()) return;
  nodes_.clear();
  changed();
}

int TreeView::totalCount() const {
  int n = 0;
  for (const Node& node : nodes_) n += 1 + static_cast<int>(node.children.size());
  return n;
}

void TreeView::fullExpand() {
  expanded_ = true;
  changed();
}

}  // namespace ui
