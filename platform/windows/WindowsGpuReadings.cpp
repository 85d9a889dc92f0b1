#include "platform/windows/WindowsGpuReadings.h"

#include <algorithm>

#include "platform/windows/GpuEngineLoad.h"

namespace platform::windows {

namespace {

// No adapter runs hotter than this: a larger figure is a driver's garbage, and garbage must not
// power a rig off.
constexpr double kHottestCelsius = 200.0;

std::optional<double> celsius(double value) {
  if (value <= 0.0 || value > kHottestCelsius) return std::nullopt;
  return value;
}

void addSource(std::string& source, const char* name) {
  if (source.find(name) != std::string::npos) return;
  source += (source.empty() ? "" : " + ") + std::string(name);
}

}  // namespace

WindowsGpuReadings::WindowsGpuReadings(std::unique_ptr<EngineCounter> counter, std::unique_ptr<KernelAdapters> kernel,
                                       std::unique_ptr<AdlLibrary> adl)
    : counter_(std::move(counter)), kernel_(std::move(kernel)), adl_(std::move(adl)) {}

std::optional<double> WindowsGpuReadings::engineLoad(const KernelAdapter& adapter) const {
  if (!loads_) return std::nullopt;
  const auto it = loads_->find(adapter.luid);
  if (it != loads_->end()) return it->second;
  if (named_.contains(adapter.luid)) return 0.0;
  return std::nullopt;
}

void WindowsGpuReadings::fromAdl(const PciLocation& location, GpuReading& reading, std::string& source) {
  if (!adlAsked_) {
    // One try per run: a library that is missing or does not start stays so until AMD's driver is
    // installed, which a restart of the program picks up.
    adlAsked_ = true;
    adlAdapters_ = adl_->adapters();
  }
  if (!adlAdapters_) return;
  // A card is several logical adapters; the first that answers speaks for it.
  const auto values = [&reading] {
    return (reading.utilizationPercent ? 1 : 0) + (reading.temperatureCelsius ? 1 : 0);
  };
  const int before = values();
  for (const AdlAdapter& adapter : *adlAdapters_) {
    if (values() == 2) break;
    if (!(adapter.location == location)) continue;
    if (!reading.utilizationPercent) {
      const std::optional<int> percent = adl_->activityPercent(adapter.index);
      if (percent && *percent >= 0 && *percent <= 100) reading.utilizationPercent = *percent;
    }
    if (!reading.temperatureCelsius) {
      const std::optional<int> milli = adl_->temperatureMillidegrees(adapter.index);
      if (milli) reading.temperatureCelsius = celsius(*milli / 1000.0);
    }
  }
  if (values() > before) addSource(source, "ADL");
}

std::vector<GpuReading> WindowsGpuReadings::read(const std::vector<GpuAdapter>& adapters) {
  std::vector<GpuReading> readings(adapters.size());
  std::vector<std::optional<PciLocation>> locations;
  for (const GpuAdapter& adapter : adapters) locations.push_back(parsePciLocation(adapter.location));
  // Nothing to match, nothing to ask: no library is loaded for a census without PCI locations.
  if (std::none_of(locations.begin(), locations.end(), [](const auto& l) { return l.has_value(); })) return readings;

  const std::optional<std::vector<KernelAdapter>> kernel = kernel_->list();
  loads_.reset();
  // Without the kernel's list no counter instance can be matched to a census adapter.
  if (kernel) {
    if (std::optional<std::vector<EngineSample>> samples = counter_->collect()) {
      loads_ = engineLoads(*samples);
      for (const auto& [luid, load] : *loads_) named_.insert(luid);
    }
  }

  for (size_t i = 0; i < adapters.size(); ++i) {
    if (!locations[i]) continue;
    GpuReading& reading = readings[i];
    std::string source;
    if (kernel) {
      const auto it = std::find_if(kernel->begin(), kernel->end(),
                                   [&](const KernelAdapter& k) { return k.location && *k.location == *locations[i]; });
      if (it != kernel->end()) {
        if ((reading.utilizationPercent = engineLoad(*it))) addSource(source, "PDH");
        // The driver says 0 when it measures no temperature.
        if (it->temperatureTenths && (reading.temperatureCelsius = celsius(*it->temperatureTenths / 10.0)))
          addSource(source, "D3DKMT");
      }
    }
    if (!reading.utilizationPercent || !reading.temperatureCelsius) fromAdl(*locations[i], reading, source);
    if (reading.any()) reading.source = source;
  }
  return readings;
}

}  // namespace platform::windows
