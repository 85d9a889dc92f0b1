#pragma once
// Each adapter's load from the counter "GPU Engine(*)\Utilization Percentage", figured as Task
// Manager shows it on its performance page.
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/windows/GpuSources.h"

namespace platform::windows {

// What one instance name says: the adapter, its physical part and the engine's type.
struct EngineInstance {
  AdapterLuid luid;
  unsigned physical = 0;
  std::string engineType;
};
std::optional<EngineInstance> parseEngineInstance(std::string_view name);

// Per adapter, in percent: for each physical part and engine type, the sum of every process's share
// (several engines of one type counted as one); the adapter's load is its busiest engine type.
// The busiest rather than an average: a miner that computes keeps "3D", "Copy" and the video
// engines idle, and an average over them would read a busy card as an idle one. Sums are capped
// at 100 (the shares of one engine, each rounded, can add up past it). An adapter whose instances
// all have no value yet is there with nothing.
std::map<AdapterLuid, std::optional<double>> engineLoads(const std::vector<EngineSample>& samples);

}  // namespace platform::windows
