// Files on Linux: paths are bytes, so UTF-8 names pass unchanged.
#include "platform/Files.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

namespace platform {
namespace fs = std::filesystem;

std::FILE* openFile(const fs::path& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool replaceFile(const fs::path& target, std::string_view bytes, FileSync& sync, std::string* why) {
  // The reason is taken where a step fails, before the clean-up can change errno.
  const auto failed = [why](const std::string& step, int error) {
    if (why) *why = step + ": " + std::strerror(error);
    return false;
  };
  std::error_code ec;
  const fs::file_status st = fs::status(target, ec);
  const bool exists = fs::exists(st);

  fs::path temp;
  std::FILE* out = nullptr;
  std::random_device random;
  for (int attempt = 0; attempt < 8 && !out; ++attempt) {
    temp = target.parent_path() / ("." + target.filename().string() + "." + std::to_string(random()));
    // "x": O_EXCL, so neither a file nor a link that is already there is opened.
    out = std::fopen(temp.c_str(), "wbx");
    if (!out && errno != EEXIST) return failed("cannot write " + target.string(), errno);
  }
  if (!out) return failed("cannot write " + target.string(), EEXIST);
  int error = 0;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (!ok) error = errno;
  ok = std::fflush(out) == 0 && ok;
  if (!ok && !error) error = errno;
  // The new bytes reach the disk before the name points at them: renamed first, a reset could
  // leave the file empty.
  ok = ok && sync.syncFile(out);
  if (!ok && !error) error = errno;
  ok = std::fclose(out) == 0 && ok;
  if (!ok) {
    if (!error) error = errno ? errno : EIO;
    fs::remove(temp, ec);
    return failed("cannot write " + target.string(), error);
  }
  if (exists) fs::permissions(temp, st.permissions(), fs::perm_options::replace, ec);
  fs::rename(temp, target, ec);
  if (ec) {
    const int renameError = ec.value();
    fs::remove(temp, ec);
    return failed("cannot replace " + target.string(), renameError);
  }
  // The rename itself lives in the folder. Kept in memory only it would be lost by a reset, and
  // the old file would come back; that is not worth an error box.
  sync.syncFolder(target.parent_path().string());
  return true;
}

}  // namespace platform
