#pragma once
// Files and folders that refuse writes, for a user and for root alike: read-only modes stop a
// user, the immutable flag stops root (whom modes do not stop).
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

namespace korvel_test {

inline bool setImmutable(const std::filesystem::path& path, bool on) {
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
inline bool refusesWrites(const std::filesystem::path& path) {
  const std::filesystem::path probe = std::filesystem::is_directory(path) ? path / "probe" : path;
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;
  close(fd);
  if (probe != path) unlink(probe.c_str());
  return false;
}

// Makes `path` refuse writes; false when this system offers no way to.
inline bool makeUnwritable(const std::filesystem::path& path) {
  std::error_code ec;
  if (geteuid() == 0)
    setImmutable(path, true);
  else
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove, ec);
  return refusesWrites(path);
}

inline void makeWritable(const std::filesystem::path& path) {
  std::error_code ec;
  setImmutable(path, false);
  std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
}

}  // namespace korvel_test
