// A list box bound to its model on the real LISTBOX control: the rows follow every kind of change,
// and each change reaches the control as the one step it is (a line added is one LB_ADDSTRING, the
// oldest dropped one LB_DELETESTRING, an emptied list one LB_RESETCONTENT), with no row read back,
// whatever the list's length.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontend/win32/Binding.h"
#include "tests/support/ListChanges.h"
#include "ui/ListBox.h"

namespace {

namespace w32 = frontend::win32;

// The messages that reach a control, by kind, counted before the control sees them.
struct Messages {
  std::map<UINT, int> seen;
  int operator[](UINT msg) const {
    const auto it = seen.find(msg);
    return it == seen.end() ? 0 : it->second;
  }
  static LRESULT CALLBACK count(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self) {
    ++reinterpret_cast<Messages*>(self)->seen[msg];
    return DefSubclassProc(h, msg, wp, lp);
  }
};

// A list box on a window of its own, bound to a model that may hold items already.
struct BoundList {
  explicit BoundList(std::vector<std::string> items = {}) {
    model.setItems(std::move(items));
    parent = CreateWindowExW(0, L"STATIC", L"lists", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, nullptr, nullptr, nullptr,
                             nullptr);
    w32::ListBox::Args args;
    args.place = {parent, {10, 10, 200, 200}, nullptr};
    list = &bindings->list(model, args);
  }
  ~BoundList() {
    if (watched) RemoveWindowSubclass(list->hwnd(), &Messages::count, 1);
    bindings.reset();
    DestroyWindow(parent);
  }
  void watch() {
    watched = true;
    SetWindowSubclass(list->hwnd(), &Messages::count, 1, reinterpret_cast<DWORD_PTR>(&messages));
  }
  ui::ListBox model{"TimeListBox"};
  HWND parent = nullptr;
  std::unique_ptr<w32::Bindings> bindings = std::make_unique<w32::Bindings>();
  w32::ListBox* list = nullptr;
  Messages messages;
  bool watched = false;
};

TEST(List, RowsFollowEveryKindOfChange) {
  // Items the model held before the control was made are shown at once.
  BoundList b({"прежняя"});
  ui::ListBox& model = b.model;
  EXPECT_EQ(b.list->items(), model.items());
  const std::vector<std::function<void()>> steps = korvel_test::everyListChange(model);
  for (size_t i = 0; i < steps.size(); ++i) {
    steps[i]();
    EXPECT_EQ(b.list->items(), model.items()) << "after step " << i;
    EXPECT_EQ(b.list->selected(), model.itemIndex()) << "after step " << i;
  }
}

// What one change costs the control, at a short and at a long list: the same messages.
TEST(List, EachChangeIsOneStepOfTheControlWhateverTheListsLength) {
  for (const int lines : {10, 2000}) {
    std::vector<std::string> items;
    for (int i = 0; i < lines; ++i) items.push_back("строка " + std::to_string(i));
    BoundList b(items);
    b.watch();
    struct Step {
      const char* what;
      std::function<void()> change;
      std::map<UINT, int> sent;  // the list's own steps expected, each exactly
    };
    const Step steps[] = {
        {"a line added", [&] { b.model.add("новая"); }, {{LB_ADDSTRING, 1}}},
        {"the oldest dropped", [&] { b.model.remove(0); }, {{LB_DELETESTRING, 1}}},
        {"a line at the top", [&] { b.model.insert(0, "сверху"); }, {{LB_INSERTSTRING, 1}}},
        {"the selection", [&] { b.model.setItemIndex(3); }, {{LB_SETCURSEL, 1}}},
        {"emptied", [&] { b.model.clear(); }, {{LB_RESETCONTENT, 1}}},
    };
    for (const Step& step : steps) {
      b.messages.seen.clear();
      step.change();
      for (const UINT msg : {LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_SETCURSEL}) {
        const auto it = step.sent.find(msg);
        EXPECT_EQ(b.messages[msg], it == step.sent.end() ? 0 : it->second)
            << step.what << " at " << lines << " lines, message " << msg;
      }
      EXPECT_EQ(b.messages[LB_GETTEXT] + b.messages[LB_GETTEXTLEN], 0) << step.what << " read rows back";
      EXPECT_EQ(b.messages[WM_SETREDRAW], 0) << step.what << ": one row redraws itself";
    }
  }
}

// Many rows at once (a new list) are drawn once: between redraw off and on.
TEST(List, ANewListIsOneBatch) {
  BoundList b;
  b.model.setItems({"a"});
  b.watch();
  b.model.setItems({"x", "y", "z"});
  EXPECT_EQ(b.messages[WM_SETREDRAW], 2);
  EXPECT_EQ(b.messages[LB_RESETCONTENT], 1);
  EXPECT_EQ(b.messages[LB_ADDSTRING], 3);
  EXPECT_EQ(b.list->items(), b.model.items());
}

}  // namespace

// A shown list draws a stream of changes together: its redraw goes off at the first and comes
// back on once, a moment later, whatever came meanwhile; a hidden one has nothing to hold.
TEST(List, AShownListDrawsAStreamOfLinesTogetherAndThenAgainAtOnce) {
  BoundList b;
  ShowWindow(b.parent, SW_SHOWNA);
  b.watch();
  for (int i = 0; i < 20; ++i) b.model.add("строка " + std::to_string(i));
  EXPECT_EQ(b.messages[WM_SETREDRAW], 1);
  EXPECT_EQ(b.messages[LB_ADDSTRING], 20);
  // The loop's turns: the held redraw ends by the list's own timer.
  const DWORD until = GetTickCount() + 10 * w32::ListBox::kHeldMs;
  MSG msg;
  while (b.messages[WM_SETREDRAW] < 2 && GetTickCount() < until) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(5);
  }
  EXPECT_EQ(b.messages[WM_SETREDRAW], 2);
  EXPECT_EQ(b.list->items(), b.model.items());
  // The next line starts a new stream.
  b.model.add("ещё");
  EXPECT_EQ(b.messages[WM_SETREDRAW], 3);
}
