#include "frontend/win32/Design.h"

#include <cstdlib>

namespace frontend::win32 {

Design::~Design() {
  for (auto& [bold, font] : fonts_) DeleteObject(font);
  for (auto& [id, bitmap] : bitmaps_) DeleteObject(bitmap);
  for (auto& [key, icon] : icons_) DestroyIcon(icon);
}

int Design::dpiOf(HWND hwnd) {
  // GetDpiForWindow exists from Windows 10 1607; before it one dpi holds for every monitor.
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (hwnd && getDpiForWindow)
    if (const UINT dpi = getDpiForWindow(hwnd)) return static_cast<int>(dpi);
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

RECT Design::rect(layout::Rect r) const {
  const int x = px(r.x), y = px(r.y);
  return {x, y, x + px(r.w), y + px(r.h)};
}

HFONT Design::font(bool bold) const {
  auto it = fonts_.find(bold);
  if (it != fonts_.end()) return it->second;
  // The TrueType face that Windows puts in the place of the old "MS Sans Serif" bitmap font: it
  // scales with the dpi and has Cyrillic.
  HFONT f = CreateFontW(-px(layout::kFontPixels), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                        DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                        DEFAULT_PITCH | FF_SWISS, L"Microsoft Sans Serif");
  fonts_[bold] = f;
  return f;
}

HBITMAP Design::picture(pictures::Picture which, int* drawnDpi) const {
  // The drawing for this scale, else the nearest one above it (shrinking blurs less than
  // growing), else the largest.
  const int percent = MulDiv(dpi_, 100, 96);
  int best = pictures::kScaleCount - 1;
  for (int i = pictures::kScaleCount - 1; i >= 0; --i)
    if (pictures::kScales[i] >= percent) best = i;
  const int id = pictures::bitmapId(which, best);
  if (drawnDpi) *drawnDpi = MulDiv(pictures::kScales[best], 96, 100);
  auto it = bitmaps_.find(id);
  if (it != bitmaps_.end()) return it->second;
  auto* bitmap = static_cast<HBITMAP>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  bitmaps_[id] = bitmap;
  return bitmap;
}

HICON Design::icon(int resourceId, int designPixels) const {
  const int size = px(designPixels);
  auto it = icons_.find({resourceId, size});
  if (it != icons_.end()) return it->second;
  auto* icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId), IMAGE_ICON, size, size, 0));
  icons_[{resourceId, size}] = icon;
  return icon;
}

}  // namespace frontend::win32
