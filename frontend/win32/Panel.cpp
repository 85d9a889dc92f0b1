/*
 * Provides a bare container window and a window that paints a bitmap and turns mouse input into
 * callbacks. The picture keeps its arguments from creation; setBitmap replaces the drawing part of
 * them and invalidates the window, and the next WM_PAINT draws from them. Clicks and the menu run
 * the stored callbacks, and an unset one is skipped.
 */
#include "frontend/win32/Panel.h"

#include <windowsx.h>

namespace frontend::win32 {

bool Panel::Create(const Place& p) {
  if (!createOwn(WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, p.parent, p.rect, {})) return false;
  if (p.font) setFont(p.font);
  return true;
}

bool Picture::Create(const Args& a) {
  a_ = a;
  return createOwn(0, 0, a.place.parent, a.place.rect, {});
}

// The bitmap handle is only stored, never deleted here, so it must stay valid for as long as it
// may be painted.
void Picture::setBitmap(HBITMAP bitmap, int bitmapDpi, int windowDpi, std::optional<RECT> box) {
  a_.bitmap = bitmap;
  a_.bitmapDpi = bitmapDpi;
  a_.windowDpi = windowDpi;
  a_.box = box;
  InvalidateRect(hwnd(), nullptr, TRUE);
}

void Picture::paint(HDC dc) const {
  RECT client;
  GetClientRect(hwnd(), &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  if (!a_.bitmap) return;
  BITMAP info{};
  GetObjectW(a_.bitmap, sizeof info, &info);
  // A bitmap 100 wide drawn for 96 dpi becomes 150 wide at 144 dpi.
  const int w = MulDiv(info.bmWidth, a_.windowDpi, a_.bitmapDpi);
  const int h = MulDiv(info.bmHeight, a_.windowDpi, a_.bitmapDpi);
  const RECT box = a_.box.value_or(client);
  // A picture larger than its box gets a negative offset and is cut evenly on both sides: width
  // 150 in a box from 0 to 100 starts at -25.
  const int x = box.left + ((box.right - box.left) - w) / 2;
  const int y = box.top + ((box.bottom - box.top) - h) / 2;
  HDC src = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(src, a_.bitmap);
  if (w == info.bmWidth && h == info.bmHeight) {
    BitBlt(dc, x, y, w, h, src, 0, 0, SRCCOPY);
  } else {
    SetStretchBltMode(dc, HALFTONE);
    // HALFTONE mode needs the brush origin set again after it is chosen, or the brush may be
    // misaligned.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, x, y, w, h, src, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  }
  SelectObject(src, old);
  DeleteDC(src);
}

void Picture::openMenu(POINT screen) {
  if (a_.menuItem.empty()) return;
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 1, wide(a_.menuItem).c_str());
  const BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y, 0,
                                     hwnd(), nullptr);
  DestroyMenu(menu);
  if (chosen == 1 && a_.onMenuItem) a_.onMenuItem();
}

std::optional<LRESULT> Picture::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      // paint fills the whole client area itself, so erasing first would only add flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd(), &ps);
      paint(dc);
      EndPaint(hwnd(), &ps);
      return 0;
    }
    case WM_SETCURSOR:
      if (a_.handCursor && LOWORD(lp) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    case WM_LBUTTONDOWN:
      pressed_ = true;
      // Capture brings the button's release here even when the mouse has left the window.
      SetCapture(hwnd());
      return 0;
    case WM_LBUTTONUP: {
      const bool was = pressed_;
      pressed_ = false;
      if (GetCapture() == hwnd()) ReleaseCapture();
      RECT client;
      GetClientRect(hwnd(), &client);
      const POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // The second release of a double click finds pressed_ false, since WM_LBUTTONDBLCLK doesn't
      // set it, so onClick runs once.
      if (was && PtInRect(&client, at) && a_.onClick) a_.onClick();
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      if (a_.onDblClick) a_.onDblClick();
      return 0;
    case WM_CONTEXTMENU: {
      POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      if (at.x == -1 && at.y == -1) {  // from the keyboard: at the picture's corner
        at = {0, 0};
        ClientToScreen(hwnd(), &at);
      }
      openMenu(at);
      return 0;
    }
    default:
      break;
  }
  (void)wp;
  return std::nullopt;
}

}  // namespace frontend::win32
