// Files on Linux: paths are bytes, so UTF-8 names pass unchanged.
#include "platform/Files.h"

#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

namespace platform {
namespace fs = std::filesystem;

std::FILE* openFile(const fs::path& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool replaceFile(const fs::path& target, std::string_view bytes) {
  std::error_code ec;
  const fs::file_status st = fs::status(target, ec);
  const bool exists = fs::exists(st);

  fs::path temp;
  std::FILE* out = nullptr;
  std::random_device random;
  for (int attempt = 0; attempt < 8 && !out; ++attempt) {
    temp = target.parent_path() / ("." + target.filename().string() + "." + std::to_string(random()));
    out = std::fopen(temp.c_str(), "wbx");
    if (!out && errno != EEXIST) return false;
  }
  if (!out) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  ok = std::fflush(out) == 0 && ok;
  ok = fsync(fileno(out)) == 0 && ok;
  ok = std::fclose(out) == 0 && ok;
  if (ok && exists) fs::permissions(temp, st.permissions(), fs::perm_options::replace, ec);
  if (ok) {
    fs::rename(temp, target, ec);
    ok = !ec;
  }
  if (!ok) fs::remove(temp, ec);
  return ok;
}

}  // namespace platform
