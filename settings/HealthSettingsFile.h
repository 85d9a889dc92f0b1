#pragma once
// The rig-health rules' settings in the settings file: a section each, with the file's one key.
#include <string>
#include <utility>
#include <vector>

#include "settings/IniFile.h"
#include "watch/HealthSettings.h"

namespace settings {

// A value outside its range or off its steps reads as the default, as a value that is no number
// does.
watch::HealthSettings readHealthSettings(const IniFile& ini);
// Every section with its text, for one write of them all.
std::vector<std::pair<std::string, std::string>> healthSettingValues(const watch::HealthSettings& settings);

}  // namespace settings
