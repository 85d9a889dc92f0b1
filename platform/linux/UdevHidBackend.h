#pragma once
// The HID interfaces of a Linux system: hidraw devices found through libudev.
#include "platform/HidBackend.h"

namespace platform::linux_ {

// An interface's path is the sysfs path of its hidraw device: unlike /dev/hidrawN, it is not
// handed to the next device that arrives after this one has left.
class UdevHidBackend : public HidBackend {
 public:
  std::vector<HidInterfaceInfo> enumerate() override;
  HidOpened open(const std::string& path) override;
};

}  // namespace platform::linux_
