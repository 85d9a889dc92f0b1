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

namespace {

// The system's text for a Windows error code, without its line break.
std::string systemText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = length ? std::wstring(text, length) : L"error " + std::to_wstring(error);
  if (text) LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ')) wide.pop_back();
  return utf8FromPath(fs::path(wide));
}

}  // namespace

bool replaceFile(const fs::path& target, std::string_view bytes, FileSync& sync, std::string* why) {
  // The reason is taken where a step fails, before the clean-up can change it.
  const auto failed = [why](const std::string& step, DWORD error) {
    if (why) *why = step + ": " + systemText(error);
    return false;
  };
  fs::path temp;
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::random_device random;
  for (int attempt = 0; attempt < 8 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temp = target.parent_path() / (L"." + target.filename().wstring() + L"." + std::to_wstring(random()));
    // CREATE_NEW: never a file that someone else has just made under that name.
    handle = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
      return failed("cannot write " + utf8FromPath(target), GetLastError());
  }
  if (handle == INVALID_HANDLE_VALUE) return failed("cannot write " + utf8FromPath(target), ERROR_FILE_EXISTS);
  // As a stdio stream the file goes through the same flush as on every system.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  std::FILE* out = fd < 0 ? nullptr : _fdopen(fd, "wb");
  if (!out) {
    if (fd < 0) CloseHandle(handle); else _close(fd);
    DeleteFileW(temp.c_str());
    return failed("cannot write " + utf8FromPath(target), ERROR_NOT_ENOUGH_MEMORY);
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  ok = std::fflush(out) == 0 && ok;
  ok = ok && sync.syncFile(out);
  ok = std::fclose(out) == 0 && ok;
  if (!ok) {
    // The C runtime says its reason by errno; the disk's is most often a full one.
    DeleteFileW(temp.c_str());
    return failed("cannot write " + utf8FromPath(target), ERROR_DISK_FULL);
  }
  if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    return failed("cannot replace " + utf8FromPath(target), error);
  }
  sync.syncFolder(utf8FromPath(target.parent_path()));
  return true;
}

}  // namespace platform
