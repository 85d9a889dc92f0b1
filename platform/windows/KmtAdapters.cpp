#include "platform/windows/KmtAdapters.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>

#include "platform/windows/SystemLibrary.h"

namespace platform::windows {

namespace {

// The few D3DKMT types the listing uses, as Microsoft's reference of d3dkmthk.h gives them
// (mingw-w64 declares none of them). Every call returns an NTSTATUS, 0 on success.
using KmtStatus = LONG;
using KmtHandle = UINT;
constexpr KmtStatus kKmtSuccess = 0;
// KMTQUERYADAPTERINFOTYPE values.
constexpr int kQueryAdapterAddress = 6;    // KMTQAITYPE_ADAPTERADDRESS
constexpr int kQueryAdapterPerfData = 62;  // KMTQAITYPE_ADAPTERPERFDATA, Windows 10 2004 (WDDM 2.7)

struct KmtAdapterInfo {  // D3DKMT_ADAPTERINFO
  KmtHandle hAdapter;
  LUID AdapterLuid;
  ULONG NumOfSources;
  BOOL bPrecisePresentRegionsPreferred;
};
static_assert(sizeof(KmtAdapterInfo) == 20);

struct KmtEnumAdapters2 {  // D3DKMT_ENUMADAPTERS2
  ULONG NumAdapters;
  KmtAdapterInfo* pAdapters;
};

struct KmtQueryAdapterInfo {  // D3DKMT_QUERYADAPTERINFO
  KmtHandle hAdapter;
  int Type;
  void* pPrivateDriverData;
  UINT PrivateDriverDataSize;
};

struct KmtCloseAdapter {  // D3DKMT_CLOSEADAPTER
  KmtHandle hAdapter;
};

struct KmtAdapterAddress {  // D3DKMT_ADAPTERADDRESS
  UINT BusNumber;
  UINT DeviceNumber;
  UINT FunctionNumber;
};

// D3DKMT_ADAPTER_PERFDATA: its 64-bit members are 8-aligned (D3DKMT_ALIGN64) in 32-bit programs too.
struct KmtAdapterPerfData {
  UINT32 PhysicalAdapterIndex;
  alignas(8) ULONGLONG MemoryFrequency;
  alignas(8) ULONGLONG MaxMemoryFrequency;
  alignas(8) ULONGLONG MaxMemoryFrequencyOC;
  alignas(8) ULONGLONG MemoryBandwidth;
  alignas(8) ULONGLONG PCIEBandwidth;
  ULONG FanRPM;
  ULONG Power;
  ULONG Temperature;  // tenths of a degree Celsius
  UCHAR PowerStateOverride;
};
static_assert(offsetof(KmtAdapterPerfData, Temperature) == 56 && sizeof(KmtAdapterPerfData) == 64);

using EnumAdapters2 = KmtStatus(APIENTRY*)(KmtEnumAdapters2*);
using QueryAdapterInfo = KmtStatus(APIENTRY*)(const KmtQueryAdapterInfo*);
using CloseAdapter = KmtStatus(APIENTRY*)(const KmtCloseAdapter*);

// The most adapters listed: far more than any machine carries, so a driver's nonsense count
// cannot make the program allocate without bound.
constexpr ULONG kMostAdapters = 64;

}  // namespace

struct KmtAdapters::Gdi {
  SystemLibrary library{L"gdi32.dll"};
  EnumAdapters2 enumAdapters = library.entry<EnumAdapters2>("D3DKMTEnumAdapters2");
  QueryAdapterInfo query = library.entry<QueryAdapterInfo>("D3DKMTQueryAdapterInfo");
  CloseAdapter closeAdapter = library.entry<CloseAdapter>("D3DKMTCloseAdapter");

  bool complete() const { return enumAdapters && query && closeAdapter; }

  template <typename T>
  bool ask(KmtHandle adapter, int type, T& answer) const {
    const KmtQueryAdapterInfo info{adapter, type, &answer, sizeof answer};
    return query(&info) == kKmtSuccess;
  }
};

KmtAdapters::KmtAdapters() = default;
KmtAdapters::~KmtAdapters() = default;

std::optional<std::vector<KernelAdapter>> KmtAdapters::list() {
  if (!tried_) {
    // Windows before 8 (and an older Wine) lacks the entry points: no listing in this run.
    tried_ = true;
    auto gdi = std::make_unique<Gdi>();
    if (gdi->complete()) gdi_ = std::move(gdi);
  }
  if (!gdi_) return std::nullopt;

  KmtEnumAdapters2 enumeration{0, nullptr};
  if (gdi_->enumAdapters(&enumeration) != kKmtSuccess) return std::nullopt;
  std::vector<KmtAdapterInfo> infos(std::min(enumeration.NumAdapters, kMostAdapters));
  enumeration = {static_cast<ULONG>(infos.size()), infos.data()};
  if (infos.empty() || gdi_->enumAdapters(&enumeration) != kKmtSuccess) return std::nullopt;
  infos.resize(std::min<size_t>(enumeration.NumAdapters, infos.size()));

  std::vector<KernelAdapter> adapters;
  for (const KmtAdapterInfo& info : infos) {
    KernelAdapter adapter;
    adapter.luid = {static_cast<std::uint32_t>(info.AdapterLuid.HighPart), info.AdapterLuid.LowPart};
    if (KmtAdapterAddress address{}; gdi_->ask(info.hAdapter, kQueryAdapterAddress, address))
      if (address.BusNumber <= 0xFF && address.DeviceNumber <= 0x1F && address.FunctionNumber <= 0x7)
        adapter.location = PciLocation{address.BusNumber, address.DeviceNumber, address.FunctionNumber};
    if (KmtAdapterPerfData perf{}; gdi_->ask(info.hAdapter, kQueryAdapterPerfData, perf))
      adapter.temperatureTenths = perf.Temperature;
    // The listing opened a handle to every adapter: each is the caller's to close.
    const KmtCloseAdapter close{info.hAdapter};
    gdi_->closeAdapter(&close);
    adapters.push_back(adapter);
  }
  return adapters;
}

}  // namespace platform::windows
