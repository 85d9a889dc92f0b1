#pragma once
// Load and temperature of the video adapters the census found, from whatever source the system
// offers for each. Reading may be slow (a driver library, a sysfs file of a busy card), so it is
// done off the UI thread: an implementation must be callable from any one thread at a time.
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One census adapter as the sources need it.
struct GpuAdapter {
  std::string name;      // the census's display name
  std::string location;  // DeviceInfo::location; empty when unknown
};

// What one adapter reported in one reading; both empty is "no readings".
struct GpuReading {
  std::optional<double> utilizationPercent;  // 0..100
  std::optional<double> temperatureCelsius;
  // The source that gave the values ("amdgpu", "NVML"); empty with no readings.
  std::string source;

  bool any() const { return utilizationPercent.has_value() || temperatureCelsius.has_value(); }
};

class GpuReadings {
 public:
  virtual ~GpuReadings() = default;
  // One reading per adapter, in the order given.
  virtual std::vector<GpuReading> read(const std::vector<GpuAdapter>& adapters) = 0;
};

// A system without any source: every adapter has no readings.
class NoGpuReadings : public GpuReadings {
 public:
  std::vector<GpuReading> read(const std::vector<GpuAdapter>& adapters) override {
    return std::vector<GpuReading>(adapters.size());
  }
};

}  // namespace platform
