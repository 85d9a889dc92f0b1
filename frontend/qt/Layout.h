#pragma once
// The main window's design layout, in pixels at 96 dpi (Design scales it to the screen).
#include <QRect>

namespace frontend::qt::layout {

inline constexpr QSize kClient{953, 529};  // the window's content; the outer design size is 969 x 567
inline constexpr QSize kMinimum{450, 500};

inline constexpr QRect kImage9{0, 0, 281, 97};
inline constexpr QRect kGroupBox3{0, 0, 281, 97};
inline constexpr QRect kOutlookBar{0, 96, 281, 369};
inline constexpr QRect kImage1{280, 0, 667, 176};
inline constexpr QRect kImage3{280, 0, 293, 103};
inline constexpr QRect kImage8{608, 8, 342, 34};
inline constexpr QRect kImage4{520, 128, 102, 29};
inline constexpr QRect kImage5{688, 120, 96, 30};
inline constexpr QRect kImage6{688, 152, 95, 22};
inline constexpr QRect kImage7{848, 128, 99, 27};
inline constexpr QRect kGroupBox1{288, 176, 369, 289};
inline constexpr QRect kPageControl{2, 18, 365, 269};  // inside GroupBox1
inline constexpr QRect kImage2{608, 176, 337, 289};
inline constexpr QRect kHistoryList{0, 464, 953, 65};

inline constexpr int kOutlookHeader = 30;  // height of a navigation page's header button

// A rectangle of the header picture's hot spots, relative to the header.
constexpr QRect inHeader(QRect r) { return r.translated(-kImage1.x(), -kImage1.y()); }

}  // namespace frontend::qt::layout
