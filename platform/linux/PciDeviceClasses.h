#pragma once
// The device classes on Linux: the PCI base classes, with the present PCI devices of each from
// udev. The display class is base class 0x03 (VGA, XGA and 3D controllers alike).
#include <optional>
#include <string>
#include <vector>

#include "platform/DeviceClasses.h"

namespace platform::linux_ {

class PciDeviceClasses : public DeviceClasses {
 public:
  // The class id of a PCI base class: "pci-class-03" for 0x03.
  static std::string classId(int baseClass);

  // Every base class the PCI standard names, in the order of their codes.
  std::vector<DeviceClassInfo> classes() override;
  // A device's friendly name is the hardware database's model name; its description the vendor
  // and device IDs ("8086:3e92"), so a device unknown to the database is still named. Nothing
  // when the id is not a PCI base class or udev cannot be asked.
  std::optional<std::vector<DeviceInfo>> presentDevices(const std::string& classId) override;
};

}  // namespace platform::linux_
