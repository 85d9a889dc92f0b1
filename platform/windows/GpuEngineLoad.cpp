#include "platform/windows/GpuEngineLoad.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>

namespace platform::windows {

namespace {

// Takes `word` off the front of `text`.
bool take(std::string_view& text, std::string_view word) {
  if (!text.starts_with(word)) return false;
  text.remove_prefix(word.size());
  return true;
}

// Takes a number in `base` off the front of `text`.
template <typename T>
bool takeNumber(std::string_view& text, T& value, int base) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

}  // namespace

std::optional<EngineInstance> parseEngineInstance(std::string_view name) {
  // "pid_<n>_" leads every instance of the counter's per-process form; the adapter's own figure
  // starts at "luid_".
  if (take(name, "pid_")) {
    unsigned long pid = 0;
    if (!takeNumber(name, pid, 10) || !take(name, "_")) return std::nullopt;
  }
  EngineInstance instance;
  unsigned engine = 0;
  if (!take(name, "luid_0x") || !takeNumber(name, instance.luid.high, 16) || !take(name, "_0x") ||
      !takeNumber(name, instance.luid.low, 16) || !take(name, "_phys_") || !takeNumber(name, instance.physical, 10) ||
      !take(name, "_eng_") || !takeNumber(name, engine, 10) || !take(name, "_engtype_"))
    return std::nullopt;
  instance.engineType = std::string(name);
  return instance;
}

std::map<AdapterLuid, std::optional<double>> engineLoads(const std::vector<EngineSample>& samples) {
  using EngineKey = std::tuple<AdapterLuid, unsigned, std::string>;
  std::map<EngineKey, double> engines;
  std::map<AdapterLuid, std::optional<double>> loads;
  for (const EngineSample& sample : samples) {
    const std::optional<EngineInstance> instance = parseEngineInstance(sample.instance);
    if (!instance) continue;
    loads.try_emplace(instance->luid);
    if (!sample.percent || !std::isfinite(*sample.percent) || *sample.percent < 0) continue;
    engines[{instance->luid, instance->physical, instance->engineType}] += *sample.percent;
  }
  for (const auto& [key, sum] : engines) {
    std::optional<double>& load = loads[std::get<0>(key)];
    const double capped = std::min(sum, 100.0);
    if (!load || capped > *load) load = capped;
  }
  return loads;
}

}  // namespace platform::windows
