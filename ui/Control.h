#pragma once
// The window model: controls are plain state that the core reads and writes the way the window's
// handlers would. A front end renders them and reports the user's input back through the user*()
// calls; tests drive the same calls and assert on the state.
#include <functional>
#include <string>
#include <utility>

namespace ui {

class Control {
 public:
  explicit Control(std::string name, std::string caption = {})
      : name_(std::move(name)), caption_(std::move(caption)) {}
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control() = default;

  const std::string& name() const { return name_; }

  const std::string& caption() const { return caption_; }
  void setCaption(std::string caption);

  bool visible() const { return visible_; }
  void setVisible(bool visible);

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);

  // One observer per control: the front end that repaints it. Called after every change.
  void setObserver(std::function<void()> observer) { observer_ = std::move(observer); }

 protected:
  void changed() const {
    if (observer_) observer_();
  }

 private:
  std::string name_;
  std::string caption_;
  bool visible_ = true;
  bool enabled_ = true;
  std::function<void()> observer_;
};

// A static text, label, group box or picture: a caption and nothing else.
using Label = Control;

class Button : public Control {
 public:
  using Control::Control;
  std::function<void()> onClick;
  // The user pressed the button; a disabled or hidden button cannot be pressed.
  void userClick();
};

// A picture with hot-spot events (click, double click, a right-click menu item).
class Image : public Control {
 public:
  using Control::Control;
  std::function<void()> onClick;
  std::function<void()> onDblClick;
  void userClick();
  void userDblClick();
};

}  // namespace ui
