#pragma once
// What Windows tells of its video adapters' load and temperature, one small interface per source:
// the performance counters (PDH), the kernel's adapter data (D3DKMT) and AMD's display library
// (ADL). The answers are plain values, so that the rules that combine them read the same with
// the system's calls and with a test's.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::windows {

// A PCI device's place: what the census, the kernel and AMD's library all give for an adapter.
struct PciLocation {
  unsigned bus = 0;
  unsigned device = 0;
  unsigned function = 0;
  friend bool operator==(const PciLocation&, const PciLocation&) = default;
};

// The census's form, as on Linux: "0000:01:00.0". Windows names no PCI domain for an adapter (nor
// do the kernel's and AMD's answers), so it is always 0000 and never compared.
std::string pciLocationText(const PciLocation& location);
// Any domain; the device below 32 and the function below 8, else nothing.
std::optional<PciLocation> parsePciLocation(std::string_view text);

// An adapter's locally unique identifier, as the kernel gives it and the counters' instance names
// spell it ("luid_0x<high>_0x<low>").
struct AdapterLuid {
  std::uint32_t high = 0;
  std::uint32_t low = 0;
  friend auto operator<=>(const AdapterLuid&, const AdapterLuid&) = default;
};

// One instance of the counter "GPU Engine(*)\Utilization Percentage": one engine of one adapter
// as one process uses it, e.g. "pid_1234_luid_0x00000000_0x0000D1F2_phys_0_eng_0_engtype_3D".
struct EngineSample {
  std::string instance;
  // Percent of the time since the last collection; nothing when the counter has no value for the
  // instance yet (a process that appeared since).
  std::optional<double> percent;
};

class EngineCounter {
 public:
  virtual ~EngineCounter() = default;
  // The counter's instances now, or nothing when it cannot be read (no such counter on this
  // Windows, the first of the two collections a rate needs, a collection that failed).
  virtual std::optional<std::vector<EngineSample>> collect() = 0;
};

// One adapter as the kernel lists it.
struct KernelAdapter {
  AdapterLuid luid;
  std::optional<PciLocation> location;  // nothing for an adapter off the PCI bus
  // The adapter performance data's temperature in tenths of a degree Celsius; nothing when the
  // query fails (Windows before 10 2004). The driver reports 0 when it measures none.
  std::optional<std::uint32_t> temperatureTenths;
};

class KernelAdapters {
 public:
  virtual ~KernelAdapters() = default;
  // Every adapter now, or nothing when Windows cannot list them (before Windows 8).
  virtual std::optional<std::vector<KernelAdapter>> list() = 0;
};

// One of AMD's logical adapters: a card has several (one per output), all at its PCI location.
struct AdlAdapter {
  int index = 0;
  PciLocation location;
};

class AdlLibrary {
 public:
  virtual ~AdlLibrary() = default;
  // The logical adapters, or nothing when AMD's library is not installed or does not start.
  virtual std::optional<std::vector<AdlAdapter>> adapters() = 0;
  virtual std::optional<int> activityPercent(int index) = 0;
  virtual std::optional<int> temperatureMillidegrees(int index) = 0;
};

}  // namespace platform::windows
