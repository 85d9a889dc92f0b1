/*
 * Turns the stored health rules into a HealthSettings and back into pairs of section and text.
 * Each number read passes one check against its range below. Writing checks nothing, so a number
 * outside its range is stored as given and reads back as the default. The section names stand in
 * both functions and must stay equal, or a saved value is not found again.
 */
#include "settings/HealthSettingsFile.h"

#include "settings/SettingsFile.h"

namespace settings {

namespace {

struct Range {
  int low, high, step;
};
constexpr Range kLoadPercent{10, 90, 10};
constexpr Range kLoadMinutes{3, 30, 1};
constexpr Range kHotCelsius{60, 100, 5};
// The countdown lists' indexes: 0 no action, 1..9 two to ten minutes.
constexpr Range kAction{0, 9, 1};

int readIn(const IniFile& ini, const char* section, Range range, int fallback) {
  const int value = ini.readInteger(section, kValueKey, fallback);
  // Steps count from low, not from zero: for 60 to 100 by 5, 85 passes because 25 % 5 is 0, while
  // 87 leaves 2 and gives the fallback. A step of 0 would divide by zero.
  const bool fits = value >= range.low && value <= range.high && (value - range.low) % range.step == 0;
  return fits ? value : fallback;
}

}  // namespace

watch::HealthSettings readHealthSettings(const IniFile& ini) {
  // Its initial values are the fallbacks.
  const watch::HealthSettings d;
  watch::HealthSettings s;
  s.lowLoadOn = ini.readBool("GPU_LowLoad", kValueKey, d.lowLoadOn);
  s.lowLoadPercent = readIn(ini, "GPU_LowLoad_Percent", kLoadPercent, d.lowLoadPercent);
  s.lowLoadMinutes = readIn(ini, "GPU_LowLoad_Minutes", kLoadMinutes, d.lowLoadMinutes);
  s.lowLoadOnlyOnline = ini.readBool("GPU_LowLoad_Online", kValueKey, d.lowLoadOnlyOnline);
  s.lowLoadAction = readIn(ini, "GPU_LowLoad_Action", kAction, d.lowLoadAction);
  s.hotOn = ini.readBool("GPU_Hot", kValueKey, d.hotOn);
  s.hotCelsius = readIn(ini, "GPU_Hot_Celsius", kHotCelsius, d.hotCelsius);
  s.hotAction = readIn(ini, "GPU_Hot_Action", kAction, d.hotAction);
  return s;
}

std::vector<std::pair<std::string, std::string>> healthSettingValues(const watch::HealthSettings& s) {
  const auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
  return {{"GPU_LowLoad", flag(s.lowLoadOn)},
          {"GPU_LowLoad_Percent", std::to_string(s.lowLoadPercent)},
          {"GPU_LowLoad_Minutes", std::to_string(s.lowLoadMinutes)},
          {"GPU_LowLoad_Online", flag(s.lowLoadOnlyOnline)},
          {"GPU_LowLoad_Action", std::to_string(s.lowLoadAction)},
          {"GPU_Hot", flag(s.hotOn)},
          {"GPU_Hot_Celsius", std::to_string(s.hotCelsius)},
          {"GPU_Hot_Action", std::to_string(s.hotAction)}};
}

}  // namespace settings
