#include "platform/linux/NvmlReadings.h"

#include <dlfcn.h>

#include <cstdio>

namespace platform::linux_ {

namespace {

// The few types of NVIDIA's management library that the queries use, as its reference manual
// gives them. Calls return 0 (NVML_SUCCESS) on success.
using NvmlReturn = int;
using NvmlDevice = struct NvmlDeviceOpaque*;
constexpr NvmlReturn kNvmlSuccess = 0;
constexpr int kNvmlTemperatureGpu = 0;

// nvmlPciInfo_t: the PCI domain, bus and device follow a 16-character legacy bus id in every
// version of the structure; the tail differs between versions, so room is left for the largest.
struct NvmlPciInfo {
  char busIdLegacy[16];
  unsigned int domain;
  unsigned int bus;
  unsigned int device;
  unsigned int pciDeviceId;
  unsigned int pciSubSystemId;
  char tail[64];
};

struct NvmlUtilization {
  unsigned int gpu;     // percent of the time a kernel ran over the last sample period
  unsigned int memory;  // percent of the time memory was read or written
};

template <typename F>
F symbol(void* handle, const char* name) {
  return reinterpret_cast<F>(dlsym(handle, name));
}

// "0000:01:00.0" as the domain, bus and device numbers; the function must be 0 (NVML names one
// device per card).
bool parseAddress(const std::string& address, unsigned& domain, unsigned& bus, unsigned& device) {
  unsigned function = 0;
  char end = 0;
  return std::sscanf(address.c_str(), "%x:%x:%x.%x%c", &domain, &bus, &device, &function, &end) == 4 && function == 0;
}

}  // namespace

struct NvmlReadings::Library {
  void* handle = nullptr;
  NvmlReturn (*init)() = nullptr;
  NvmlReturn (*shutdown)() = nullptr;
  NvmlReturn (*count)(unsigned*) = nullptr;
  NvmlReturn (*byIndex)(unsigned, NvmlDevice*) = nullptr;
  NvmlReturn (*pciInfo)(NvmlDevice, NvmlPciInfo*) = nullptr;
  NvmlReturn (*utilization)(NvmlDevice, NvmlUtilization*) = nullptr;
  NvmlReturn (*temperature)(NvmlDevice, int, unsigned*) = nullptr;

  ~Library() {
    if (shutdown) shutdown();
    if (handle) dlclose(handle);
  }
};

NvmlReadings::NvmlReadings(std::string libraryPath) : libraryPath_(std::move(libraryPath)) {}
NvmlReadings::~NvmlReadings() = default;

bool NvmlReadings::available() const { return library_ != nullptr; }

GpuReading NvmlReadings::read(const std::string& pciAddress) {
  GpuReading reading;
  if (!tried_) {
    // One try per run: a library that is missing or does not start stays so until the driver is
    // installed, which a restart of the program picks up.
    tried_ = true;
    auto library = std::make_unique<Library>();
    library->handle = dlopen(libraryPath_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library->handle) return reading;
    library->init = symbol<decltype(library->init)>(library->handle, "nvmlInit_v2");
    library->count = symbol<decltype(library->count)>(library->handle, "nvmlDeviceGetCount_v2");
    library->byIndex = symbol<decltype(library->byIndex)>(library->handle, "nvmlDeviceGetHandleByIndex_v2");
    library->pciInfo = symbol<decltype(library->pciInfo)>(library->handle, "nvmlDeviceGetPciInfo");
    library->utilization = symbol<decltype(library->utilization)>(library->handle, "nvmlDeviceGetUtilizationRates");
    library->temperature = symbol<decltype(library->temperature)>(library->handle, "nvmlDeviceGetTemperature");
    const auto shutdown = symbol<decltype(library->shutdown)>(library->handle, "nvmlShutdown");
    if (!library->init || !library->count || !library->byIndex || !library->pciInfo || !library->utilization ||
        !library->temperature || !shutdown || library->init() != kNvmlSuccess)
      return reading;
    library->shutdown = shutdown;
    library_ = std::move(library);
  }
  unsigned domain = 0, bus = 0, device = 0;
  if (!library_ || !parseAddress(pciAddress, domain, bus, device)) return reading;

  unsigned count = 0;
  if (library_->count(&count) != kNvmlSuccess) return reading;
  for (unsigned i = 0; i < count; ++i) {
    NvmlDevice handle = nullptr;
    NvmlPciInfo pci{};
    if (library_->byIndex(i, &handle) != kNvmlSuccess || library_->pciInfo(handle, &pci) != kNvmlSuccess) continue;
    if (pci.domain != domain || pci.bus != bus || pci.device != device) continue;
    // A device that fell off the bus answers with an error: that is no reading, not zero load.
    if (NvmlUtilization rates{}; library_->utilization(handle, &rates) == kNvmlSuccess && rates.gpu <= 100)
      reading.utilizationPercent = rates.gpu;
    if (unsigned celsius = 0; library_->temperature(handle, kNvmlTemperatureGpu, &celsius) == kNvmlSuccess)
      reading.temperatureCelsius = celsius;
    if (reading.any()) reading.source = "NVML";
    break;
  }
  return reading;
}

}  // namespace platform::linux_
