// Refused writes on Linux: modes for a user, the immutable flag for root, whom modes do not stop.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "../SettingsFixture.h"

namespace settings_test {
namespace fs = std::filesystem;

namespace {
bool setImmutable(const fs::path& path, bool on) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return ok;
}

// Whether a write into `path` (a file, or a new file in a folder) is refused.
bool refusesWrites(const fs::path& path) {
  const fs::path probe = fs::is_directory(path) ? path / "probe" : path;
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;
  close(fd);
  if (probe != path) unlink(probe.c_str());
  return false;
}
}  // namespace

bool makeUnwritable(const fs::path& path) {
  std::error_code ec;
  if (geteuid() == 0)
    setImmutable(path, true);
  else
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, ec);
  return refusesWrites(path);
}

void makeWritable(const fs::path& path) {
  std::error_code ec;
  setImmutable(path, false);
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
}

}  // namespace settings_test
