#pragma once
// The window's design at one monitor's dpi: the shared layout's places and sizes (pixels at
// 96 dpi) scaled to it, the window font, and the pictures and icons from the program's resources
// at the nearest size they were drawn for.
#include <windows.h>

#include <map>
#include <utility>

#include "frontend/layout/Layout.h"
#include "frontend/pictures/PictureIds.h"

namespace frontend::win32 {

namespace layout = ::frontend::layout;
namespace pictures = ::frontend::pictures;

class Design {
 public:
  explicit Design(int dpi = 96) : dpi_(dpi > 0 ? dpi : 96) {}
  Design(const Design&) = delete;
  Design& operator=(const Design&) = delete;
  ~Design();

  // The dpi of the monitor that shows `hwnd` (of the primary monitor for null), as the program
  // sees it: it declares itself aware of each monitor's dpi.
  static int dpiOf(HWND hwnd);

  int dpi() const { return dpi_; }
  int px(int designPixels) const { return MulDiv(designPixels, dpi_, 96); }
  RECT rect(layout::Rect r) const;
  SIZE size(layout::Size s) const { return {px(s.w), px(s.h)}; }

  // "MS Sans Serif" 13 px, as the window's design gives it; bold for headers and notices.
  HFONT font(bool bold = false) const;

  // A picture of the window for this dpi; `drawnDpi` tells the dpi it was drawn for, when there
  // was none for this one.
  HBITMAP picture(pictures::Picture which, int* drawnDpi = nullptr) const;
  // An icon of the resources at `designPixels` scaled (the nearest size the icon holds).
  HICON icon(int resourceId, int designPixels) const;

 private:
  int dpi_;
  mutable std::map<bool, HFONT> fonts_;
  mutable std::map<int, HBITMAP> bitmaps_;
  mutable std::map<std::pair<int, int>, HICON> icons_;
};

}  // namespace frontend::win32
