/*
 * Asks Windows for the running program's path and cuts the settings folder from it, so a failed
 * query leaves both empty.
 */
#include "platform/windows/ModuleProcessInfo.h"

#include <windows.h>

#include <string>

#include "platform/Files.h"
#include "platform/windows/Wide.h"

namespace platform::windows {

std::string ModuleProcessInfo::executablePath() const {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A cut-off path returns the whole buffer size, so 260 from a 260-character buffer means
    // another try with 520.
    if (n < path.size()) {
      path.resize(n);
      return narrow(path);
    }
    path.resize(path.size() * 2);  // cut off: try a larger buffer
  }
}

std::string ModuleProcessInfo::settingsDir() const {
  const std::string exe = executablePath();
  if (exe.empty()) return {};
  return utf8FromPath(pathFromUtf8(exe).parent_path());
}

}  // namespace platform::windows
