#include "settings/SettingsFile.h"

#include <filesystem>

namespace settings {

std::string settingsFilePath(const platform::ProcessInfo& process) {
  const std::string dir = process.settingsDir();
  if (dir.empty()) return "KV.ini";
  return (std::filesystem::path(dir) / "KV.ini").string();
}

}  // namespace settings
