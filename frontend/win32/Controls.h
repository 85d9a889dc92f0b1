#pragma once
// The window's controls, one small type each over a system control: made with Create(args), the
// args holding its place, font and callbacks. Callbacks report only the user's doing: what a
// control reports while a Wnd::Quiet of it lives (a repaint from the model) reaches none.
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/win32/Wnd.h"

namespace frontend::win32 {

// What every control's Create takes first.
struct Place {
  HWND parent = nullptr;
  RECT rect{};
  HFONT font = nullptr;
};

class Button : public Wnd {
 public:
  struct Args {
    Place place;
    std::string text;
    HICON icon = nullptr;     // a picture button: the icon, no caption
    bool isDefault = false;   // Enter presses it
    bool handCursor = false;
    std::function<void()> onClick;
  };
  bool Create(const Args& args);
  void onCommand(WORD code) override;
  std::optional<LRESULT> onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  std::function<void()> onClick_;
  bool hand_ = false;
};

// A check box that never changes by itself: a click is reported, and the state shown is the
// one setChecked gives it, so the model alone decides.
class CheckBox : public Wnd {
 public:
  struct Args {
    Place place;
    std::string text;
    bool pushLike = false;  // a toggle switch: a button that stays down while on
    std::function<void()> onClick;
  };
  bool Create(const Args& args);
  void setChecked(bool checked);
  bool checked() const;
  void onCommand(WORD code) override;

 private:
  std::function<void()> onClick_;
};

class Label : public Wnd {
 public:
  struct Args {
    Place place;
    std::string text;
    bool centred = false;
    bool framed = false;  // a framed static text
    bool wrap = false;
  };
  bool Create(const Args& args);
};

// A group's frame and caption. It paints its own inside too: the button class draws only the
// frame and the caption, leaving the rest to the parent, which clips its children away and so
// never paints there (white or black leftovers on unthemed controls).
class GroupBox : public Wnd {
 public:
  struct Args {
    Place place;
    std::string text;
  };
  bool Create(const Args& args);
  std::optional<LRESULT> onMessage(UINT msg, WPARAM wp, LPARAM lp) override;
};

// A horizontal rule.
class Rule : public Wnd {
 public:
  bool Create(const Place& place);
};

class ListBox : public Wnd {
 public:
  struct Args {
    Place place;
    bool handCursor = false;
    // The user picked an entry (a click, also on the entry already chosen, or a key).
    std::function<void(int index)> onSelect;
  };
  bool Create(const Args& args);
  // The rows change one step at a time, as the model reports its changes: nothing is read back,
  // and the control redraws what the step changed.
  void insertRow(int index, std::string_view text);  // at count(): appended (LB_ADDSTRING)
  void deleteRow(int index);
  void clearRows();
  int count() const;
  // Many steps at once: the control is drawn once, when the batch ends.
  class Batch {
   public:
    explicit Batch(ListBox& list) : list_(list) { list_.redrawOff(); }
    ~Batch() { list_.redrawOn(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    ListBox& list_;
  };
  // Before a step: while the list is shown, steps that come in a stream (a line a turn of the
  // loop) are drawn together, kHeldMs after the first of them, instead of once each: drawing a
  // shown list costs far more than the step itself.
  void holdRedraw();
  static constexpr UINT kHeldMs = 50;
  // Every row's text, read back from the control (for tests and logs).
  std::vector<std::string> items() const;
  void setSelected(int index);
  int selected() const;
  void onCommand(WORD code) override;
  std::optional<LRESULT> onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void redrawOff();
  void redrawOn();
  void releaseHeldRedraw();

  std::function<void(int)> onSelect_;
  bool hand_ = false;
  int redrawOff_ = 0;       // batches and a held redraw that keep the list from being drawn
  bool held_ = false;       // holdRedraw() keeps it; its timer ends that
  DWORD heldSince_ = 0;
  bool pressed_ = false;   // the left button went down in the list
  bool reported_ = false;  // and the list reported a new selection since
};

// A drop-down list.
class ComboBox : public Wnd {
 public:
  struct Args {
    Place place;
    std::function<void(int index)> onSelect;  // the user picked an entry
  };
  bool Create(const Args& args);
  void setItems(const std::vector<std::string>& items);
  std::vector<std::string> items() const;
  void setSelected(int index);
  int selected() const;
  void onCommand(WORD code) override;

 private:
  std::function<void(int)> onSelect_;
};

class Edit : public Wnd {
 public:
  struct Args {
    Place place;
    std::function<void(const std::string& text)> onEdit;  // the user changed the text
  };
  bool Create(const Args& args);
  void onCommand(WORD code) override;

 private:
  std::function<void(const std::string&)> onEdit_;
};

// A read-only tree of top-level nodes with children.
class TreeView : public Wnd {
 public:
  struct Node {
    std::string text;
    std::vector<std::string> children;
  };
  struct Args {
    Place place;
    int indent = 19;  // screen pixels
  };
  bool Create(const Args& args);
  void setNodes(const std::vector<Node>& nodes, bool expanded);
  // Every node's text in display order, children indented by two blanks (for tests and logs).
  std::vector<std::string> texts() const;
};

class ProgressBar : public Wnd {
 public:
  bool Create(const Place& place);
  void setRange(int min, int max);
  void setPosition(int position);
  int position() const;
  int max() const;
};

}  // namespace frontend::win32
