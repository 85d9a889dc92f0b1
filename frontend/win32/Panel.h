#pragma once
// Windows of the front end's own class that hold other windows or draw themselves: a plain
// container (a group's or a page's area) and a picture with hot-spot events.
#include <functional>
#include <string>

#include "frontend/win32/Controls.h"

namespace frontend::win32 {

// A container: it hides, shows and enables its children with itself, and hands their
// notifications back to them.
class Panel : public Wnd {
 public:
  bool Create(const Place& place);
};

// A picture, centred and cut to its box, reacting to the mouse: click, double click and a
// right-click menu with one item. A hot spot shows the part of a larger picture that it lies on.
class Picture : public Wnd {
 public:
  struct Args {
    Place place;
    HBITMAP bitmap = nullptr;  // none: only the background
    int bitmapDpi = 96;        // the dpi the bitmap was drawn for
    int windowDpi = 96;        // the dpi of the window: the bitmap is stretched to it
    // Where the picture's own box lies in this window's client coordinates: the client area
    // for a picture, the larger picture's box for a hot spot on it.
    std::optional<RECT> box;
    bool handCursor = false;
    std::function<void()> onClick;
    std::function<void()> onDblClick;
    std::string menuItem;  // the right-click menu's one item, if any
    std::function<void()> onMenuItem;
  };
  bool Create(const Args& args);
  // Changes the picture (a new dpi, a new size).
  void setBitmap(HBITMAP bitmap, int bitmapDpi, int windowDpi, std::optional<RECT> box);
  // The right-click menu as the user would open it, at a point of the screen; returns after
  // the menu is closed.
  void openMenu(POINT screen);
  // Paints the picture into `dc` at the client's origin.
  void paint(HDC dc) const;
  std::optional<LRESULT> onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  Args a_;
  bool pressed_ = false;
};

}  // namespace frontend::win32
