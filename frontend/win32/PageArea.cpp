/*
 * Builds a child window with one tab control and a hidden panel for each sheet of the model.
 * Create shows no page; repaint then reads the model and picks the visible panel. Both Create and
 * rescale end by placing the children through arrange. The model and design are kept as pointers
 * and must outlive their use here.
 */
#include "frontend/win32/PageArea.h"

#include <commctrl.h>

namespace frontend::win32 {

bool PageArea::Create(const Args& a) {
  design_ = a.design;
  model_ = a.model;
  if (!createOwn(WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, a.place.parent, a.place.rect, {})) return false;
  tabs_ = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_FOCUSNEVER, 0, 0, 0,
                          0, hwnd(), nullptr, instance(), nullptr);
  SendMessageW(tabs_, WM_SETFONT, reinterpret_cast<WPARAM>(design_->font()), FALSE);
  for (ui::TabSheet* sheet : model_->pages()) {
    auto page = std::make_unique<Panel>();
    page->Create({hwnd(), {}, design_->font()});
    page->setVisible(false);
    SetWindowTextW(page->hwnd(), wide(sheet->name()).c_str());
    // The tab control fills the whole client area, so a page must lie above it to be seen.
    page->toTop();
    pages_[sheet] = std::move(page);
  }
  arrange();
  setVisible(true);
  return true;
}

void PageArea::arrange() {
  RECT client;
  GetClientRect(hwnd(), &client);
  // For example, tab 20, inset 4 and a 300 by 200 client give pages the rectangle 4, 23, 296, 196.
  const int tab = design_->px(layout::kTabHeight), inset = design_->px(layout::kPageInset);
  MoveWindow(tabs_, 0, 0, client.right, client.bottom, TRUE);
  TabCtrl_SetItemSize(tabs_, 0, tab);
  // The frame starts one pixel above the tab's bottom edge, the page inside it.
  const RECT pageRect{inset, tab - 1 + inset, client.right - inset, client.bottom - inset};
  for (auto& [sheet, page] : pages_) page->setBounds(pageRect);
}

void PageArea::rescale(const Design& design, const RECT& rect) {
  design_ = &design;
  // arrange reads the client size, so the new bounds must be set first.
  setBounds(rect);
  SendMessageW(tabs_, WM_SETFONT, reinterpret_cast<WPARAM>(design.font()), TRUE);
  for (auto& [sheet, page] : pages_) page->setFont(design.font());
  arrange();
}

void PageArea::repaint() {
  const ui::TabSheet* shown = model_->activePage();
  TabCtrl_DeleteAllItems(tabs_);
  if (shown) {
    std::wstring caption = wide(shown->caption());
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = caption.data();
    TabCtrl_InsertItem(tabs_, 0, &item);
  }
  for (auto& [sheet, page] : pages_) {
    page->setVisible(sheet == shown);
    page->setEnabled(sheet->enabled());
  }
}

}  // namespace frontend::win32
