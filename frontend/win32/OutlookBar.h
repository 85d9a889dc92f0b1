#pragma once
// The outlook-style navigation bar, drawn by the program: one header button per page (bold), the
// open page's column of large buttons with their glyphs between the headers above and below it,
// and the board picture behind the device page's buttons.
#include <memory>
#include <vector>

#include "frontend/win32/Design.h"
#include "frontend/win32/Panel.h"
#include "ui/Pages.h"

namespace frontend::win32 {

// A button that the bar draws itself.
class OwnerButton : public Wnd {
 public:
  struct Args {
    Place place;
    std::string text;
    std::function<void()> onClick;
    std::function<void(const DRAWITEMSTRUCT&)> onDraw;
  };
  bool Create(const Args& args);
  void onCommand(WORD code) override;
  bool onDrawItem(const DRAWITEMSTRUCT& item) override;
  std::optional<LRESULT> onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  Args a_;
};

class OutlookBar : public Wnd {
 public:
  struct Args {
    Place place;
    const Design* design = nullptr;
    ui::OutlookBar* model = nullptr;
  };
  bool Create(const Args& args);
  // Brings headers and buttons in line with the model.
  void repaint();
  // A new dpi: places, fonts and pictures again.
  void rescale(const Design& design, const RECT& rect);

  OwnerButton& header(int page) { return *pages_.at(static_cast<size_t>(page)).header; }
  OwnerButton* button(const ui::Button& model);

  std::optional<LRESULT> onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  struct Page {
    std::unique_ptr<OwnerButton> header;
    std::vector<std::pair<ui::Button*, std::unique_ptr<OwnerButton>>> buttons;
  };
  void arrange();
  void drawHeader(const DRAWITEMSTRUCT& item, int page) const;
  void drawButton(const DRAWITEMSTRUCT& item, const ui::Button& model) const;
  void paintBackground(HDC dc) const;

  const Design* design_ = nullptr;
  ui::OutlookBar* model_ = nullptr;
  std::vector<Page> pages_;
};

}  // namespace frontend::win32
