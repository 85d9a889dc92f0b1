#pragma once
// The window's pictures by number: the pictures the Qt window draws, and the resource numbers
// under which the Windows program embeds the same pictures. Plain data, no toolkit.
#include <string_view>

namespace frontend::pictures {

// The glyphs of the navigation bar's large buttons and of the two picture buttons.
enum class Glyph { Statistics, Countdown, DeviceSettings, DeviceList, Ping, Adapters, ProgramSettings, Update, Add, Delete };
inline constexpr int kGlyphCount = 10;

// The glyph of a navigation bar button, by the button's name.
constexpr Glyph glyphForButton(std::string_view name) {
  if (name == "OutlookStatistics") return Glyph::Statistics;
  if (name == "OutlookCountdown") return Glyph::Countdown;
  if (name == "OutlookDeviceSettings") return Glyph::DeviceSettings;
  if (name == "OutlookDeviceList") return Glyph::DeviceList;
  if (name == "OutlookPing") return Glyph::Ping;
  if (name == "OutlookAdapters") return Glyph::Adapters;
  if (name == "OutlookProgramSettings") return Glyph::ProgramSettings;
  return Glyph::Update;
}

// The pictures of the window that are bitmaps: the logo Image9, the header Image1, the street
// map Image2 and the board behind the navigation bar's device page.
enum class Picture { Logo, Header, StreetMap, Board };
inline constexpr int kPictureCount = 4;

// The scales, in percent of 96 dpi, for which each bitmap is drawn; other scales stretch the
// nearest one.
inline constexpr int kScales[] = {100, 125, 150};
inline constexpr int kScaleCount = 3;

// Icon sizes in each icon file: the small and large icon sizes from 96 to 192 dpi, and the
// navigation glyph's 32 px at the bitmap scales.
inline constexpr int kIconSizes[] = {16, 20, 24, 32, 40, 48, 64};

// Resource numbers. The program icon has the lowest number, so the shell shows it for the file.
inline constexpr int kProgramIconId = 1;
inline constexpr int kRedEmblemId = 2;    // the tray's image 0: no device linked
inline constexpr int kGreenEmblemId = 3;  // the tray's image 1: a device linked
constexpr int glyphId(Glyph g) { return 10 + static_cast<int>(g); }
constexpr int bitmapId(Picture p, int scaleIndex) { return 100 + 10 * static_cast<int>(p) + scaleIndex; }

}  // namespace frontend::pictures
