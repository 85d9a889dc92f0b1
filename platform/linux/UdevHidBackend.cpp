#include "platform/linux/UdevHidBackend.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/FlockHolder.h"
#include "platform/linux/HidrawDescriptor.h"
#include "platform/linux/HidrawHandle.h"
#include "platform/linux/UdevPtr.h"

namespace platform::linux_ {
namespace {

// The USB device's product string, as Windows reads it; a HID device on another bus (Bluetooth,
// I2C) has only the name its driver gives it.
std::optional<std::string> productOf(udev_device* hidraw) {
  if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(hidraw, "usb", "usb_device")) {
    if (const char* product = udev_device_get_sysattr_value(usb, "product")) return std::string(product);
  }
  if (udev_device* hid = udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr)) {
    if (const char* name = udev_device_get_property_value(hid, "HID_NAME")) return std::string(name);
  }
  return std::nullopt;
}

}  // namespace

// A libudev context is not to be shared between threads, so each call makes its own.
std::vector<HidInterfaceInfo> UdevHidBackend::enumerate() {
  std::vector<HidInterfaceInfo> found;
  UdevPtr udev(udev_new());
  if (!udev) return found;
  UdevEnumeratePtr scan(udev_enumerate_new(udev.get()));
  if (!scan || udev_enumerate_add_match_subsystem(scan.get(), "hidraw") < 0 ||
      udev_enumerate_scan_devices(scan.get()) < 0)
    return found;
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(scan.get())) {
    UdevDevicePtr dev(udev_device_new_from_syspath(udev.get(), udev_list_entry_get_name(entry)));
    if (!dev) continue;
    HidInterfaceInfo info;
    info.path = udev_device_get_syspath(dev.get());
    info.product = productOf(dev.get());
    if (auto layout = readReportLayout(dev.get(), -1)) info.caps = layout->caps;
    found.push_back(std::move(info));
  }
  return found;
}

HidOpened UdevHidBackend::open(const std::string& path) {
  UdevPtr udev(udev_new());
  if (!udev) return HidOpened::failed();
  UdevDevicePtr dev(udev_device_new_from_syspath(udev.get(), path.c_str()));
  const char* node = dev ? udev_device_get_devnode(dev.get()) : nullptr;
  if (!node) return HidOpened::failed();
  const int fd = ::open(node, O_RDWR | O_CLOEXEC);
  if (fd < 0) return HidOpened::failed();
  // One program feeds a device, whoever runs it: the lock is taken before the first frame and goes
  // with the descriptor, so the kernel lets it go however this program ends. A filesystem that
  // cannot lock at all (not the kernel's /dev) leaves the device unlocked rather than unfed.
  int locked;
  do locked = ::flock(fd, LOCK_EX | LOCK_NB);
  while (locked < 0 && errno == EINTR);
  if (locked < 0 && errno == EWOULDBLOCK) {
    HidHolder holder = flockHolderOf(fd);
    ::close(fd);
    return HidOpened::heldElsewhere(std::move(holder));
  }
  auto handle = std::make_unique<HidrawHandle>(fd, readReportLayout(dev.get(), fd));
  if (!handle->valid()) return HidOpened::failed();
  return HidOpened::opened(std::move(handle));
}

}  // namespace platform::linux_
