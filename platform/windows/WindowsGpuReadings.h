#pragma once
// The adapters' readings on Windows: the load from the "GPU Engine" counters, else from AMD's
// library; the temperature from the kernel's adapter data, else from AMD's library. Each census
// adapter is found by its PCI location: the kernel gives it with each adapter's identifier (LUID),
// which the counters' instances name, and AMD's library gives it with its own adapters.
#include <map>
#include <memory>
#include <set>

#include "platform/GpuReadings.h"
#include "platform/windows/GpuSources.h"

namespace platform::windows {

class WindowsGpuReadings : public GpuReadings {
 public:
  WindowsGpuReadings(std::unique_ptr<EngineCounter> counter, std::unique_ptr<KernelAdapters> kernel,
                     std::unique_ptr<AdlLibrary> adl);
  // The sources asked nothing at construction; each is first asked at the first reading of an
  // adapter with a PCI location, and AMD's library only where the others leave a value missing.
  std::vector<GpuReading> read(const std::vector<GpuAdapter>& adapters) override;

 private:
  std::optional<double> engineLoad(const KernelAdapter& adapter) const;
  void fromAdl(const PciLocation& location, GpuReading& reading, std::string& source);

  std::unique_ptr<EngineCounter> counter_;
  std::unique_ptr<KernelAdapters> kernel_;
  std::unique_ptr<AdlLibrary> adl_;
  // This reading's counter answer, per adapter; nothing when the counter could not be read.
  std::optional<std::map<AdapterLuid, std::optional<double>>> loads_;
  // The adapters the counter has named in this run. An adapter it has named and names no more has
  // no process on it: it idles, at 0 %. One it has never named may be one it does not measure
  // (a driver older than WDDM 2.0): that is no reading, never an idle card.
  std::set<AdapterLuid> named_;
  std::optional<std::vector<AdlAdapter>> adlAdapters_;
  bool adlAsked_ = false;
};

}  // namespace platform::windows
