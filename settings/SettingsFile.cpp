/*
 * Builds the settings file's path by joining folder and name as a path, not as text.
 */
#include "settings/SettingsFile.h"

#include "platform/Files.h"

namespace settings {

std::string settingsFilePath(const platform::ProcessInfo& process) {
  const std::string dir = process.settingsDir();
  if (dir.empty()) return "KV.ini";
  return platform::utf8FromPath(platform::pathFromUtf8(dir) / "KV.ini");
}

}  // namespace settings
