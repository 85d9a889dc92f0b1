#include "platform/windows/AtiAdlLibrary.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "platform/windows/SystemLibrary.h"

namespace platform::windows {

namespace {

// The few types of AMD's display library that the questions use, as AMD's public ADL reference
// gives them. Calls return 0 (ADL_OK) on success.
constexpr int kAdlOk = 0;
constexpr int kAdlMaxPath = 256;  // ADL_MAX_PATH
// The most logical adapters asked for: several per card, far fewer than this on any rig.
constexpr int kMostAdapters = 256;

struct AdlAdapterInfo {  // AdapterInfo, its Windows members
  int iSize;
  int iAdapterIndex;
  char strUDID[kAdlMaxPath];
  int iBusNumber;
  int iDeviceNumber;
  int iFunctionNumber;
  int iVendorID;
  char strAdapterName[kAdlMaxPath];
  char strDisplayName[kAdlMaxPath];
  int iPresent;
  int iExist;
  char strDriverPath[kAdlMaxPath];
  char strDriverPathExt[kAdlMaxPath];
  char strPNPString[kAdlMaxPath];
  int iOSDisplayIndex;
};

struct AdlPmActivity {  // ADLPMActivity
  int iSize;
  int iEngineClock;
  int iMemoryClock;
  int iVddc;
  int iActivityPercent;
  int iCurrentPerformanceLevel;
  int iCurrentBusSpeed;
  int iCurrentBusLanes;
  int iMaximumBusLanes;
  int iReserved;
};

struct AdlTemperature {  // ADLTemperature
  int iSize;
  int iTemperature;  // millidegrees Celsius
};

// The library's memory for what it hands back is asked of the program.
using MallocCallback = void*(__stdcall*)(int);
using ControlCreate = int(__cdecl*)(MallocCallback, int);
using ControlDestroy = int(__cdecl*)();
using NumberOfAdapters = int(__cdecl*)(int*);
using AdapterInfoGet = int(__cdecl*)(AdlAdapterInfo*, int);
using CurrentActivity = int(__cdecl*)(int, AdlPmActivity*);
using TemperatureGet = int(__cdecl*)(int, int, AdlTemperature*);

void* __stdcall allocate(int size) { return size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr; }

}  // namespace

struct AtiAdlLibrary::Adl {
  SystemLibrary library{L"atiadlxy.dll"};
  ControlCreate create = library.entry<ControlCreate>("ADL_Main_Control_Create");
  ControlDestroy destroy = library.entry<ControlDestroy>("ADL_Main_Control_Destroy");
  NumberOfAdapters count = library.entry<NumberOfAdapters>("ADL_Adapter_NumberOfAdapters_Get");
  AdapterInfoGet info = library.entry<AdapterInfoGet>("ADL_Adapter_AdapterInfo_Get");
  CurrentActivity activity = library.entry<CurrentActivity>("ADL_Overdrive5_CurrentActivity_Get");
  TemperatureGet temperature = library.entry<TemperatureGet>("ADL_Overdrive5_Temperature_Get");
  bool started = false;

  bool complete() const { return create && destroy && count && info && activity && temperature; }
  ~Adl() {
    if (started) destroy();
  }
};

AtiAdlLibrary::AtiAdlLibrary() = default;
AtiAdlLibrary::~AtiAdlLibrary() = default;

bool AtiAdlLibrary::start() {
  if (!tried_) {
    tried_ = true;
    auto adl = std::make_unique<Adl>();
    // 1: only the adapters that are present and enabled now.
    if (!adl->complete() || adl->create(allocate, 1) != kAdlOk) return false;
    adl->started = true;
    adl_ = std::move(adl);
  }
  return adl_ != nullptr;
}

std::optional<std::vector<AdlAdapter>> AtiAdlLibrary::adapters() {
  if (!start()) return std::nullopt;
  int count = 0;
  if (adl_->count(&count) != kAdlOk || count < 0) return std::nullopt;
  std::vector<AdlAdapterInfo> infos(static_cast<size_t>(std::min(count, kMostAdapters)));
  std::vector<AdlAdapter> adapters;
  if (infos.empty()) return adapters;
  for (AdlAdapterInfo& info : infos) info.iSize = sizeof info;
  if (adl_->info(infos.data(), static_cast<int>(infos.size() * sizeof(AdlAdapterInfo))) != kAdlOk) return std::nullopt;
  for (const AdlAdapterInfo& info : infos) {
    if (info.iBusNumber < 0 || info.iBusNumber > 0xFF || info.iDeviceNumber < 0 || info.iDeviceNumber > 0x1F ||
        info.iFunctionNumber < 0 || info.iFunctionNumber > 0x7)
      continue;
    adapters.push_back({info.iAdapterIndex, PciLocation{static_cast<unsigned>(info.iBusNumber),
                                                        static_cast<unsigned>(info.iDeviceNumber),
                                                        static_cast<unsigned>(info.iFunctionNumber)}});
  }
  return adapters;
}

std::optional<int> AtiAdlLibrary::activityPercent(int index) {
  if (!start()) return std::nullopt;
  AdlPmActivity activity{};
  activity.iSize = sizeof activity;
  if (adl_->activity(index, &activity) != kAdlOk) return std::nullopt;
  return activity.iActivityPercent;
}

std::optional<int> AtiAdlLibrary::temperatureMillidegrees(int index) {
  if (!start()) return std::nullopt;
  AdlTemperature temperature{};
  temperature.iSize = sizeof temperature;
  // Thermal controller 0: the card's own.
  if (adl_->temperature(index, 0, &temperature) != kAdlOk) return std::nullopt;
  return temperature.iTemperature;
}

}  // namespace platform::windows
