#pragma once
// Readings of the amdgpu driver from sysfs: the PCI device's gpu_busy_percent and the
// temperatures of its hwmon device (temp*_input, millidegrees Celsius).
#include "platform/GpuReadings.h"

namespace platform::linux_ {

class AmdgpuReadings {
 public:
  // The adapter at a PCI address; no readings when the device or its files are missing.
  GpuReading read(const std::string& pciAddress);
};

}  // namespace platform::linux_
