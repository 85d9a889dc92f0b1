#include "platform/linux/HidrawDescriptor.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace platform::linux_ {
namespace {

using Bytes = std::vector<uint8_t>;

std::optional<Bytes> fromSysfs(udev_device* hidraw) {
  const char* syspath = udev_device_get_syspath(hidraw);
  if (!syspath) return std::nullopt;
  const std::string file = std::string(syspath) + "/device/report_descriptor";
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Bytes bytes(HID_MAX_DESCRIPTOR_SIZE);
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  if (got == 0) return std::nullopt;
  bytes.resize(got);
  return bytes;
}

std::optional<Bytes> fromIoctl(int fd) {
  int size = 0;
  if (ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0 || size <= 0 || size > HID_MAX_DESCRIPTOR_SIZE) return std::nullopt;
  hidraw_report_descriptor desc{};
  desc.size = uint32_t(size);
  if (ioctl(fd, HIDIOCGRDESC, &desc) < 0) return std::nullopt;
  return Bytes(desc.value, desc.value + size);
}

}  // namespace

std::optional<HidReportLayout> readReportLayout(udev_device* hidraw, int fd) {
  std::optional<Bytes> bytes = fromSysfs(hidraw);
  if (!bytes && fd >= 0) bytes = fromIoctl(fd);
  if (!bytes && fd < 0) {
    const char* node = udev_device_get_devnode(hidraw);
    const int own = node ? ::open(node, O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
    if (own >= 0) {
      bytes = fromIoctl(own);
      ::close(own);
    }
  }
  if (!bytes) return std::nullopt;
  return parseReportDescriptor(bytes->data(), bytes->size());
}

}  // namespace platform::linux_
