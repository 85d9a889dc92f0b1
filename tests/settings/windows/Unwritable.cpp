// Refused writes on Windows: the read-only attribute of a file. A folder's read-only attribute
// does not keep files out of it, so a folder is reported as not refusing.
#include <windows.h>

#include "../SettingsFixture.h"

namespace settings_test {
namespace fs = std::filesystem;

namespace {
bool refusesWrites(const fs::path& path) {
  const bool folder = fs::is_directory(path);
  const fs::path probe = folder ? path / "probe" : path;
  const HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, folder ? CREATE_NEW : OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return true;
  CloseHandle(h);
  if (folder) DeleteFileW(probe.c_str());
  return false;
}
}  // namespace

bool makeUnwritable(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(path.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
  return refusesWrites(path);
}

void makeWritable(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
}

}  // namespace settings_test
