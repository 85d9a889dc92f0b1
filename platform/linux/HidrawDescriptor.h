#pragma once
// The HID report descriptor of a hidraw device: from sysfs, which needs no access to the device
// node, else from the node's ioctls.
#include <optional>

#include "platform/HidDescriptor.h"
#include "platform/linux/UdevPtr.h"

namespace platform::linux_ {

// `fd` is an open descriptor of the node for the ioctls, or -1 to open the node for them.
// Nothing when neither source gives a descriptor.
std::optional<HidReportLayout> readReportLayout(udev_device* hidraw, int fd);

}  // namespace platform::linux_
