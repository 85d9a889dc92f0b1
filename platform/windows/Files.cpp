// Files on Windows: opened by their UTF-16 names; a settings write lands on the disk before the new
// file replaces the old one in one move.
#include "platform/Files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <random>
#include <string>

namespace platform {
namespace fs = std::filesystem;

std::FILE* openFile(const fs::path& path, const char* mode) {
  const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(path.c_str(), wideMode.c_str());
}

bool replaceFile(const fs::path& target, std::string_view bytes, FileSync& sync) {
  fs::path temp;
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::random_device random;
  for (int attempt = 0; attempt < 8 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temp = target.parent_path() / (L"." + target.filename().wstring() + L"." + std::to_wstring(random()));
    // CREATE_NEW: never a file that someone else has just made under that name.
    handle = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  if (handle == INVALID_HANDLE_VALUE) return false;
  // As a stdio stream the file goes through the same flush as on every system.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  std::FILE* out = fd < 0 ? nullptr : _fdopen(fd, "wb");
  if (!out) {
    if (fd < 0) CloseHandle(handle); else _close(fd);
    DeleteFileW(temp.c_str());
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  ok = std::fflush(out) == 0 && ok;
  ok = ok && sync.syncFile(out);
  ok = std::fclose(out) == 0 && ok;
  ok = ok && MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) {
    DeleteFileW(temp.c_str());
    return false;
  }
  sync.syncFolder(utf8FromPath(target.parent_path()));
  return true;
}

}  // namespace platform
