// Files on Windows: opened by their UTF-16 names; a settings write lands on the disk before the new
// file replaces the old one in one move.
#include "platform/Files.h"

#include <windows.h>

#include <random>
#include <string>

namespace platform {
namespace fs = std::filesystem;

std::FILE* openFile(const fs::path& path, const char* mode) {
  const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(path.c_str(), wideMode.c_str());
}

bool replaceFile(const fs::path& target, std::string_view bytes) {
  fs::path temp;
  HANDLE out = INVALID_HANDLE_VALUE;
  std::random_device random;
  for (int attempt = 0; attempt < 8 && out == INVALID_HANDLE_VALUE; ++attempt) {
    temp = target.parent_path() / (L"." + target.filename().wstring() + L"." + std::to_wstring(random()));
    // CREATE_NEW: never a file that someone else has just made under that name.
    out = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  if (out == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  ok = FlushFileBuffers(out) && ok;
  ok = CloseHandle(out) && ok;
  ok = ok && MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

}  // namespace platform
