#include "platform/linux/PosixFileSync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform::linux_ {

bool PosixFileSync::syncFile(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  int r;
  do r = fsync(fileno(file));
  while (r != 0 && errno == EINTR);
  return r == 0;
}

bool PosixFileSync::syncFolder(const std::string& dir) {
  const int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int r;
  do r = fsync(fd);
  while (r != 0 && errno == EINTR);
  close(fd);
  return r == 0;
}

}  // namespace platform::linux_
