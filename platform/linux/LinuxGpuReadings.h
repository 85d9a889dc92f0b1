#pragma once
// The adapters' readings on Linux: amdgpu's sysfs files, else NVIDIA's library.
#include <string>

#include "platform/GpuReadings.h"
#include "platform/linux/AmdgpuReadings.h"
#include "platform/linux/NvmlReadings.h"

namespace platform::linux_ {

class LinuxGpuReadings : public GpuReadings {
 public:
  explicit LinuxGpuReadings(std::string nvmlLibrary = "libnvidia-ml.so.1") : nvml_(std::move(nvmlLibrary)) {}
  std::vector<GpuReading> read(const std::vector<GpuAdapter>& adapters) override;

 private:
  AmdgpuReadings amdgpu_;
  NvmlReadings nvml_;
};

}  // namespace platform::linux_
