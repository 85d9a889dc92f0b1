#pragma once
// Where the settings file is and the one key of each of its sections.
#include <string>

#include "platform/SystemServices.h"

namespace settings {

// Every setting is a section of its own with this one key.
inline constexpr const char* kValueKey = "CheckboxVal";

// KV.ini in the settings folder, which is asked again (and created again when missing) each
// time. With the folder unknown the bare name is kept: it reads as no file and refuses writes.
std::string settingsFilePath(const platform::ProcessInfo& process);

}  // namespace settings
