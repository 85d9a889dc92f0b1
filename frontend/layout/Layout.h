#pragma once
// The windows' design layout, shared by every front end that draws a window: places and sizes in
// pixels at 96 dpi, which each front end scales to its screen. Plain data, no toolkit.
namespace frontend::layout {

struct Size {
  int w = 0, h = 0;
};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  constexpr Size size() const { return {w, h}; }
  constexpr Rect translated(int dx, int dy) const { return {x + dx, y + dy, w, h}; }
  constexpr bool operator==(const Rect&) const = default;
};

// ---- The main window ------------------------------------------------------------------------
inline constexpr Size kClient{953, 529};  // the window's content; the outer design size is 969 x 567
inline constexpr Size kMinimum{450, 500};
inline constexpr int kFontPixels = 13;    // "MS Sans Serif", 13 px

inline constexpr Rect kImage9{0, 0, 281, 97};
inline constexpr Rect kGroupBox3{0, 0, 281, 97};
inline constexpr Rect kOutlookBar{0, 96, 281, 369};
inline constexpr Rect kImage1{280, 0, 667, 176};
inline constexpr Rect kImage3{280, 0, 293, 103};
inline constexpr Rect kImage8{608, 8, 342, 34};
inline constexpr Rect kImage4{520, 128, 102, 29};
inline constexpr Rect kImage5{688, 120, 96, 30};
inline constexpr Rect kImage6{688, 152, 95, 22};
inline constexpr Rect kImage7{848, 128, 99, 27};
inline constexpr Rect kGroupBox1{288, 176, 369, 289};
inline constexpr Rect kPageControl{2, 18, 365, 269};  // inside GroupBox1
inline constexpr Rect kImage2{608, 176, 337, 289};
inline constexpr Rect kHistoryList{0, 464, 953, 65};

// A rectangle of the header picture's hot spots, relative to the header.
constexpr Rect inHeader(Rect r) { return r.translated(-kImage1.x, -kImage1.y); }

// ---- The status group GroupBox3, inside it ----------------------------------------------------
inline constexpr Rect kStaticText2{8, 18, 265, 22};
inline constexpr Rect kDeviceVersionGroup{8, 44, 128, 47};
inline constexpr Rect kProgramVersionGroup{145, 44, 128, 47};
inline constexpr Rect kVersionLabel{10, 20, 108, 18};  // inside each version group

// ---- The navigation bar, inside it --------------------------------------------------------------
inline constexpr int kOutlookHeader = 30;  // height of a navigation page's header button
inline constexpr Size kOutlookButton{230, 62};
inline constexpr int kOutlookButtonTop = 10;  // from the open page's header to its first button
inline constexpr int kOutlookButtonGap = 8;
inline constexpr int kOutlookGlyph = 32;  // the large buttons' pictures
// The window's own buttons below the four of a page: a row of text in the bar's style, for the
// four keep their places and only 27 px are left under them (fewer at 120 dpi, where the four
// buttons' rounding takes 3 px more).
inline constexpr int kOutlookButtonsOfAPage = 4;
inline constexpr Size kOutlookShortButton{kOutlookButton.w, 20};
inline constexpr int kOutlookShortGap = 3;
// The top of a page's button `index`, from the page's first button row.
constexpr int outlookButtonTop(int index) {
  const int full = index < kOutlookButtonsOfAPage ? index : kOutlookButtonsOfAPage;
  const int top = kOutlookButtonTop + full * (kOutlookButton.h + kOutlookButtonGap);
  if (index < kOutlookButtonsOfAPage) return top;
  return top - kOutlookButtonGap + kOutlookShortGap +
         (index - kOutlookButtonsOfAPage) * (kOutlookShortButton.h + kOutlookShortGap);
}
constexpr Size outlookButtonSize(int index) {
  return index < kOutlookButtonsOfAPage ? kOutlookButton : kOutlookShortButton;
}
static_assert(outlookButtonTop(kOutlookButtonsOfAPage) + kOutlookShortButton.h <= kOutlookBar.h - 2 * kOutlookHeader,
              "the short row fits under a page's four buttons");
// The board picture behind page 0's buttons: the bar less its two header buttons.
inline constexpr Size kOutlookBoard{kOutlookBar.w, kOutlookBar.h - 2 * kOutlookHeader};

// ---- The page area: the single tab above the page, and the page's frame ------------------------
inline constexpr int kTabHeight = 20;
inline constexpr int kPageInset = 2;  // between the page's frame and its controls

// The pages' controls, in each page's coordinates.
// "Статистика(прибор)"
inline constexpr Rect kBitBtn2{8, 8, 170, 25};
inline constexpr Rect kTimeListBox{8, 40, 345, 164};
inline constexpr Rect kBitBtn3{8, 212, 170, 25};
// "Обратный отсчет(прибор)"
inline constexpr Rect kGroupBox4{8, 8, 345, 60};
inline constexpr Rect kComboBox2{12, 26, 321, 22};  // inside GroupBox4
// "Настройки (прибор)" and "Настройки (программы)": a column of check boxes.
inline constexpr Rect kFirstCheckBox{12, 16, 345, 19};
inline constexpr int kCheckBoxStep = 28;
constexpr Rect checkBoxRow(int row) { return kFirstCheckBox.translated(0, row * kCheckBoxStep); }
// "Связь (ПИНГ)"
inline constexpr Rect kEdit1{8, 8, 305, 22};
inline constexpr Rect kBitBtn1{321, 6, 32, 26};
inline constexpr Rect kComboBox1{8, 38, 305, 22};
inline constexpr Rect kBitBtn4{321, 36, 32, 26};
inline constexpr Rect kListBox1{8, 68, 345, 170};
// "Видеоадаптеры (программа)"
inline constexpr Rect kDeviceTreeView{8, 8, 345, 84};
inline constexpr int kTreeIndent = 19;
inline constexpr Rect kStaticText1{8, 98, 345, 20};
inline constexpr Rect kStaticText3{8, 122, 345, 20};
inline constexpr Rect kBitBtn5{8, 147, 210, 25};
inline constexpr Rect kRule{8, 179, 345, 3};
inline constexpr Rect kStaticText4{8, 185, 345, 17};
inline constexpr Rect kComboBox3{8, 204, 345, 22};

// "Нагрузка и температура (программа)": the adapters, then the low-load rule, then the
// overheating rule, each rule's lists indented under its check box.
inline constexpr Rect kHealthList{8, 8, 345, 56};
inline constexpr Rect kHealthState{8, 68, 345, 17};
inline constexpr Rect kLowLoadCheck{8, 90, 345, 19};
inline constexpr Rect kLowLoadPercent{24, 112, 100, 22};
inline constexpr Rect kLowLoadMinutes{130, 112, 80, 22};
inline constexpr Rect kLowLoadOnline{24, 138, 329, 19};
inline constexpr Rect kLowLoadAction{24, 160, 329, 22};
inline constexpr Rect kHotCheck{8, 190, 345, 19};
inline constexpr Rect kHotCelsius{24, 212, 100, 22};
inline constexpr Rect kHotAction{130, 212, 223, 22};

// ---- Controls the window holds and never shows ---------------------------------------------------
inline constexpr Rect kHistoryListBox{0, 0, 281, 97};
inline constexpr Rect kInfoButton{0, 0, 75, 25};
inline constexpr Rect kGroupBox5{0, 0, 281, 80};
inline constexpr Rect kFirstSwitch{8, 20, 44, 44};  // inside GroupBox5, one every 45 px
inline constexpr int kSwitchStep = 45;

// ---- The device chooser HID (client area) --------------------------------------------------------
inline constexpr Size kChooserClient{305, 316};
inline constexpr Rect kChooserText{16, 4, 272, 41};
inline constexpr Rect kDevListBox{0, 48, 305, 233};
inline constexpr Rect kChooserOk{115, 286, 75, 25};

// ---- The countdown window Tool (client area) -----------------------------------------------------
inline constexpr Size kToolClient{380, 122};
inline constexpr Rect kToolText{8, 12, 364, 18};
inline constexpr Rect kToolBar{8, 40, 364, 20};
inline constexpr Rect kToolCancel{152, 80, 75, 25};

// ---- Pictures ----------------------------------------------------------------------------------
inline constexpr int kTrayImage = 16;    // the tray's image list: 16 x 16
inline constexpr int kProgramIcon = 32;  // the tray icon's own picture

}  // namespace frontend::layout
