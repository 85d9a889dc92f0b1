/*
 * Draws a column of page headers with the open page's buttons between them, and turns clicks into
 * calls on the model. Create makes one child button per header and per model button. A click only
 * calls the model, so whoever owns the bar must call repaint after a model change to make it
 * visible. repaint copies captions and enabled states and then has arrange place everything from
 * the model's active page. Painting reads the model and the design through stored pointers, so
 * both must outlive their use here.
 */
#include "frontend/win32/OutlookBar.h"

namespace frontend::win32 {
namespace {

// The bar's colours: a grey page, and the buttons drawn nearly opaque over the board, so that
// its print never runs into a caption.
constexpr COLORREF kPageGrey = RGB(128, 128, 128);
constexpr COLORREF kButtonOnGrey = RGB(93, 93, 93);
constexpr COLORREF kButtonOnBoard = RGB(8, 34, 18);
constexpr COLORREF kButtonPressed = RGB(0, 14, 6);
constexpr COLORREF kBorder = RGB(150, 180, 160);
constexpr COLORREF kText = RGB(255, 255, 255);
constexpr COLORREF kTextDisabled = RGB(175, 175, 175);

}  // namespace

bool OwnerButton::Create(const Args& a) {
  // Stored before the control exists, so that onDraw and onClick are in place for the first
  // message it causes.
  a_ = a;
  return createControl(L"BUTTON", WS_TABSTOP | BS_OWNERDRAW, 0, a.place.parent, a.place.rect, a.text, a.place.font);
}
void OwnerButton::onCommand(WORD code) {
  // Clicks that arrive while the button is held quiet, as repaint does during its updates, never
  // reach the model.
  if ((code == BN_CLICKED) && !quiet() && a_.onClick) a_.onClick();
}
bool OwnerButton::onDrawItem(const DRAWITEMSTRUCT& item) {
  if (a_.onDraw) a_.onDraw(item);
  return true;
}
std::optional<LRESULT> OwnerButton::onMessage(UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_SETCURSOR && LOWORD(lp) == HTCLIENT) {
    // Returning TRUE ends the cursor handling; otherwise default processing could put the arrow
    // back.
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    return TRUE;
  }
  // A double click is two clicks on these buttons.
  if (msg == WM_LBUTTONDBLCLK) return SendMessageW(hwnd(), WM_LBUTTONDOWN, 0, lp);
  return std::nullopt;
}

bool OutlookBar::Create(const Args& a) {
  // Both pointers are set before createOwn, because the new window can receive messages at once
  // and the handlers read them.
  design_ = a.design;
  model_ = a.model;
  if (!createOwn(WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, a.place.parent, a.place.rect, {})) return false;
  for (size_t i = 0; i < model_->pages().size(); ++i) {
    const ui::OutlookBar::Page& page = model_->pages()[i];
    Page widgets;
    // The header callbacks keep the page's index, while the button callbacks keep the model
    // button's pointer, so the model's page order must not change and its buttons must stay alive
    // while the bar exists.
    const int index = static_cast<int>(i);
    widgets.header = std::make_unique<OwnerButton>();
    // Children start with an empty rectangle; the repaint at the end gives them their real places.
    widgets.header->Create({{hwnd(), {}, design_->font(true)},
                            page.caption,
                            [this, index] { model_->userOpenPage(index); },
                            [this, index](const DRAWITEMSTRUCT& d) { drawHeader(d, index); }});
    for (ui::Button* b : page.buttons) {
      auto button = std::make_unique<OwnerButton>();
      button->Create({{hwnd(), {}, design_->font(true)},
                      b->caption(),
                      [this, b] { model_->userClickButton(*b); },
                      [this, b](const DRAWITEMSTRUCT& d) { drawButton(d, *b); }});
      widgets.buttons.emplace_back(b, std::move(button));
    }
    pages_.push_back(std::move(widgets));
  }
  repaint();
  return true;
}

// Matches by address, not by name or caption; null when the bar has no button for that model
// object.
OwnerButton* OutlookBar::button(const ui::Button& model) {
  for (Page& page : pages_)
    for (auto& [b, w] : page.buttons)
      if (b == &model) return w.get();
  return nullptr;
}

void OutlookBar::repaint() {
  for (size_t i = 0; i < pages_.size(); ++i) {
    Page& page = pages_[i];
    // A disabled page disables its header and its buttons, whatever the buttons' own state.
    const bool enabled = model_->pageEnabled(static_cast<int>(i));
    const Quiet quiet(*page.header);
    page.header->setText(model_->pages()[i].caption);
    page.header->setEnabled(enabled);
    for (auto& [b, w] : page.buttons) {
      const Quiet q(*w);
      w->setText(b->caption());
      w->setEnabled(enabled && b->enabled());
      // No erase is asked for, since drawButton paints the background behind the button itself.
      InvalidateRect(w->hwnd(), nullptr, FALSE);
    }
    InvalidateRect(page.header->hwnd(), nullptr, FALSE);
  }
  arrange();
}

void OutlookBar::rescale(const Design& design, const RECT& rect) {
  // Replaced before setBounds, because a size change comes back through WM_SIZE to arrange, which
  // must already measure with the new design.
  design_ = &design;
  setBounds(rect);
  for (Page& page : pages_) {
    page.header->setFont(design.font(true));
    for (auto& [b, w] : page.buttons) w->setFont(design.font(true));
  }
  // Needed even after setBounds: when the size stays the same, no WM_SIZE arrives to do it.
  arrange();
}

void OutlookBar::arrange() {
  RECT client;
  GetClientRect(hwnd(), &client);
  const int width = client.right, height = client.bottom;
  const int header = design_->px(layout::kOutlookHeader);
  const int count = static_cast<int>(pages_.size());
  // What remains after all headers goes to the open page. With a height of 400 and three headers
  // of 20 it is 340: if page 0 is open, the headers start at 0, 360 and 380. The clamp keeps later
  // headers from moving up when the window is too short.
  const int contentHeight = std::max(0, height - header * count);
  const int active = model_->activePage();
  int y = 0;
  for (int i = 0; i < count; ++i) {
    Page& page = pages_[static_cast<size_t>(i)];
    page.header->setBounds({0, y, width, y + header});
    y += header;
    const bool open = i == active;
    // Summed in screen pixels as the four buttons always were, so that they keep their places.
    int by = y + design_->px(layout::kOutlookButtonTop);
    int index = 0;
    for (auto& [b, w] : page.buttons) {
      // A button hidden in the model still advances the position and the index below, so its slot
      // stays empty and the others do not move up.
      w->setVisible(open && b->visible());
      if (open) {
        // The last large button has already added the large gap; this swaps it for the short one
        // before the first short row.
        if (index == layout::kOutlookButtonsOfAPage)
          by += design_->px(layout::kOutlookShortGap) - design_->px(layout::kOutlookButtonGap);
        const layout::Size size = layout::outlookButtonSize(index);
        const int bw = design_->px(size.w), bh = design_->px(size.h);
        const int x = (width - bw) / 2;
        w->setBounds({x, by, x + bw, by + bh});
        by += bh + design_->px(index < layout::kOutlookButtonsOfAPage ? layout::kOutlookButtonGap
                                                                      : layout::kOutlookShortGap);
      }
      ++index;
    }
    if (open) y += contentHeight;
  }
  // Erasing is requested because the background depends on the active page.
  InvalidateRect(hwnd(), nullptr, TRUE);
}

void OutlookBar::paintBackground(HDC dc) const {
  RECT client;
  GetClientRect(hwnd(), &client);
  HBRUSH grey = CreateSolidBrush(kPageGrey);
  FillRect(dc, &client, grey);
  DeleteObject(grey);
  if (model_->activePage() != 0) return;
  // The board fills the device page's content, between its header and the next one.
  const int header = design_->px(layout::kOutlookHeader);
  int drawnDpi = 96;
  // The dpi returned with the board is not used, as the bitmap is stretched to the content area
  // whatever its own size.
  HBITMAP board = design_->picture(pictures::Picture::Board, &drawnDpi);
  if (!board) return;
  BITMAP info{};
  GetObjectW(board, sizeof info, &info);
  HDC src = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(src, board);
  const int w = client.right, h = client.bottom - header * static_cast<int>(pages_.size());
  SetStretchBltMode(dc, HALFTONE);
  // HALFTONE stretching requires the brush origin to be set again afterwards, or the brush pattern
  // can be misaligned.
  SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchBlt(dc, 0, header, w, h, src, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  // The board must leave the memory DC before that DC is deleted.
  SelectObject(src, old);
  DeleteDC(src);
}

void OutlookBar::drawHeader(const DRAWITEMSTRUCT& d, int page) const {
  RECT r = d.rcItem;
  UINT state = DFCS_BUTTONPUSH;
  if (d.itemState & ODS_SELECTED) state |= DFCS_PUSHED;
  DrawFrameControl(d.hDC, &r, DFC_BUTTON, state);
  SetBkMode(d.hDC, TRANSPARENT);
  SetTextColor(d.hDC, GetSysColor((d.itemState & ODS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
  HGDIOBJ old = SelectObject(d.hDC, design_->font(true));
  const std::wstring text = wide(model_->pages()[static_cast<size_t>(page)].caption);
  DrawTextW(d.hDC, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(d.hDC, old);
  if (d.itemState & ODS_FOCUS) {
    InflateRect(&r, -3, -3);
    DrawFocusRect(d.hDC, &r);
  }
}

void OutlookBar::drawButton(const DRAWITEMSTRUCT& d, const ui::Button& model) const {
  const RECT r = d.rcItem;
  const bool onBoard = model_->activePage() == 0;
  const bool pressed = (d.itemState & ODS_SELECTED) != 0;
  const bool disabled = (d.itemState & ODS_DISABLED) != 0;
  // The corners show what lies behind the button: the board or the grey page.
  RECT inParent = r;
  // Two points are mapped, the rectangle's two corners, from the button's coordinates to the
  // bar's.
  MapWindowPoints(d.hwndItem, hwnd(), reinterpret_cast<POINT*>(&inParent), 2);
  HDC dc = d.hDC;
  {
    const int saved = SaveDC(dc);
    // Shifts the bar's coordinates onto the button's DC: for a button at (10, 50) the origin
    // becomes (-10, -50), so the bar's point (10, 50) lands on the button's corner. SaveDC and
    // RestoreDC undo this and the stretch settings before the button is drawn.
    SetViewportOrgEx(dc, -inParent.left, -inParent.top, nullptr);
    paintBackground(dc);
    RestoreDC(dc, saved);
  }
  // Pressed wins over the page's colour, so a pressed button looks the same on the board and on
  // grey.
  HBRUSH fill = CreateSolidBrush(pressed ? kButtonPressed : onBoard ? kButtonOnBoard : kButtonOnGrey);
  HPEN pen = CreatePen(PS_SOLID, 1, kBorder);
  HGDIOBJ oldBrush = SelectObject(dc, fill);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  const int round = design_->px(6);
  RoundRect(dc, r.left, r.top, r.right, r.bottom, round, round);
  // Pen and brush are deselected first, since GDI objects must not be deleted while a DC still
  // holds them.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(fill);

  // The short row under a page's four buttons has room for its text alone.
  RECT text = r;
  if (r.bottom - r.top >= design_->px(layout::kOutlookButton.h)) {
    const int glyph = design_->px(layout::kOutlookGlyph);
    const int id = pictures::glyphId(pictures::glyphForButton(model.name()));
    const int top = r.top + design_->px(6);
    DrawIconEx(dc, (r.left + r.right - glyph) / 2, top, design_->icon(id, layout::kOutlookGlyph), glyph, glyph, 0,
               nullptr, DI_NORMAL);
    // The caption is then centred in the space below the glyph instead of in the whole button.
    text.top = top + glyph;
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, disabled ? kTextDisabled : kText);
  HGDIOBJ oldFont = SelectObject(dc, design_->font(true));
  const std::wstring caption = wide(model.caption());
  DrawTextW(dc, caption.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, oldFont);
  if (d.itemState & ODS_FOCUS) {
    RECT f = r;
    InflateRect(&f, -3, -3);
    DrawFocusRect(dc, &f);
  }
}

std::optional<LRESULT> OutlookBar::onMessage(UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_ERASEBKGND) {
    paintBackground(reinterpret_cast<HDC>(wp));
    return 1;
  }
  if (msg == WM_SIZE) {
    // The first WM_SIZE can come from createOwn, before any page has been added; Create lays out
    // the bar itself once they exist.
    if (!pages_.empty()) arrange();
    return 0;
  }
  return std::nullopt;
}

}  // namespace frontend::win32
