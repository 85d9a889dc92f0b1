/*
 * Builds one reading per adapter, in the order given, so result i belongs to adapter i.
 */
#include "platform/linux/LinuxGpuReadings.h"

namespace platform::linux_ {

std::vector<GpuReading> LinuxGpuReadings::read(const std::vector<GpuAdapter>& adapters) {
  std::vector<GpuReading> readings;
  readings.reserve(adapters.size());
  for (const GpuAdapter& adapter : adapters) {
    GpuReading reading = amdgpu_.read(adapter.location);
    // NVML is asked only when amdgpu gave nothing; its answer is kept even if empty.
    if (!reading.any()) reading = nvml_.read(adapter.location);
    readings.push_back(std::move(reading));
  }
  return readings;
}

}  // namespace platform::linux_
