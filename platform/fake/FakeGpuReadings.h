#pragma once
// The adapters' readings as the test sets them, by adapter location; an adapter the test has not
// set has no readings, as one without a source has.
#include <map>
#include <string>

#include "platform/GpuReadings.h"

namespace platform::fake {

class FakeGpuReadings : public GpuReadings {
 public:
  std::map<std::string, GpuReading> byLocation;
  int reads = 0;

  std::vector<GpuReading> read(const std::vector<GpuAdapter>& adapters) override {
    ++reads;
    std::vector<GpuReading> out;
    for (const GpuAdapter& adapter : adapters) {
      const auto it = byLocation.find(adapter.location);
      out.push_back(it == byLocation.end() ? GpuReading{} : it->second);
    }
    return out;
  }
};

}  // namespace platform::fake
