#pragma once
// Every kind of change a list's items can go through, in an order that reaches each of them from
// a list that holds items and from an empty one: for the tests of the front ends' list bindings.
#include <functional>
#include <vector>

#include "ui/ListBox.h"

namespace korvel_test {

inline std::vector<std::function<void()>> everyListChange(ui::ListBox& model) {
  return {
      [&] { model.setItems({"один", "два", "три"}); },
      [&] { model.add("четыре"); },
      [&] { model.insert(0, "z"); },  // the probe's list grows at the top
      [&] { model.insert(2, "y"); },
      [&] { model.remove(0); },
      [&] { model.remove(model.count() - 1); },
      [&] { model.remove(1); },
      [&] { model.trimFront(2); },
      [&] { model.add("a"); },
      [&] { model.add("a"); },
      [&] { model.setItemIndex(1); },
      [&] { model.clear(); },
      [&] { model.add("e"); },
      [&] { model.setItems({}); },
      [&] { model.add("f"); },
  };
}

}  // namespace korvel_test
