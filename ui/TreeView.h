#pragma once
#include <string>
#include <vector>

#include "ui/Control.h"

namespace ui {

// A read-only tree of text nodes, top-level nodes with one level of children (all the program
// needs). Node handles are indices of top-level nodes.
class TreeView : public Control {
 public:
  struct Node {
    std::string text;
    std::vector<std::string> children;
  };
  using Control::Control;

  const std::vector<Node>& nodes() const { return nodes_; }
  // Appends a top-level node and returns its handle.
  int addTopNode(std::string text);
  void addChild(int node, std::string text);
  void deleteTopNode(int node);
  void clear();
  // Every node of the tree, children included.
  int totalCount() const;
  bool expanded() const { return expanded_; }
  void fullExpand();

 private:
  std::vector<Node> nodes_;
  bool expanded_ = false;
};

}  // namespace ui
