// The adapters' readings from Windows' own sources, called for real: Wine has neither the "GPU
// Engine" counters nor AMD's library, and its kernel adapters give no PCI location, so every
// reading ends in "no readings" — without a crash, a box, a stall or a handle left open.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/windows/AtiAdlLibrary.h"
#include "platform/windows/GpuSources.h"
#include "platform/windows/KmtAdapters.h"
#include "platform/windows/PdhEngineCounter.h"
#include "platform/windows/SetupApiDeviceClasses.h"
#include "platform/windows/SystemGpuReadings.h"

namespace {
namespace pw = platform::windows;

// A card where a real rig has one, and one without a PCI location, as Wine's own adapter.
const std::vector<platform::GpuAdapter> kCensus{{"Radeon RX 580", "0000:01:00.0"}, {"Wine Adapter", ""}};

// What shows a handle left open: the process's count where Windows keeps one (Wine's is always 0),
// and the value of the next handle made, which is the lowest free one in Wine's table.
struct Handles {
  DWORD count = 0;
  HANDLE next = nullptr;
  friend bool operator==(const Handles&, const Handles&) = default;
};

Handles handles() {
  Handles h;
  GetProcessHandleCount(GetCurrentProcess(), &h.count);
  h.next = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  CloseHandle(h.next);
  return h;
}

TEST(GpuReadings, NothingIsLoadedBeforeTheFirstReading) {
  const auto readings = pw::systemGpuReadings();
  EXPECT_EQ(GetModuleHandleW(L"pdh.dll"), nullptr);
  EXPECT_EQ(GetModuleHandleW(L"atiadlxy.dll"), nullptr);
  // A census without PCI locations loads nothing either.
  readings->read({{"Wine Adapter", ""}});
  EXPECT_EQ(GetModuleHandleW(L"pdh.dll"), nullptr);
}

TEST(GpuReadings, WinesSourcesEndInNoReadingsReadAfterReadWithNoHandleLeft) {
  const auto readings = pw::systemGpuReadings();
  // The first readings load what there is and try the counter's query.
  for (int i = 0; i < 3; ++i) readings->read(kCensus);
  const Handles before = handles();
  for (int i = 0; i < 20; ++i) {
    const std::vector<platform::GpuReading> got = readings->read(kCensus);
    ASSERT_EQ(got.size(), kCensus.size());
    for (const platform::GpuReading& reading : got) {
      EXPECT_FALSE(reading.any()) << reading.source;
      EXPECT_TRUE(reading.source.empty());
    }
  }
  EXPECT_TRUE(handles() == before);
  // A counter that is not there is not asked for again; the library was let go.
  EXPECT_EQ(GetModuleHandleW(L"pdh.dll"), nullptr);
}

TEST(GpuReadings, TheSourcesMadeAndDroppedAgainAndAgainLeaveNothingOpen) {
  for (int i = 0; i < 3; ++i) pw::systemGpuReadings()->read(kCensus);
  const Handles before = handles();
  for (int i = 0; i < 10; ++i) {
    pw::PdhEngineCounter counter;
    EXPECT_FALSE(counter.collect());
    EXPECT_FALSE(counter.collect());
    pw::KmtAdapters kernel;
    // Wine may list its adapter; none of them sits at a PCI location here.
    if (const auto adapters = kernel.list()) {
      for (const pw::KernelAdapter& adapter : *adapters) EXPECT_FALSE(adapter.location.has_value());
    }
    pw::AtiAdlLibrary adl;
    EXPECT_FALSE(adl.adapters());
    EXPECT_FALSE(adl.activityPercent(0));
    EXPECT_FALSE(adl.temperatureMillidegrees(0));
    pw::systemGpuReadings()->read(kCensus);
  }
  EXPECT_TRUE(handles() == before);
  EXPECT_EQ(GetModuleHandleW(L"atiadlxy.dll"), nullptr);
}

// The census gives a PCI device's location in the readings' form, and nothing for a device off
// the PCI bus (Wine's adapter).
TEST(GpuReadings, TheCensusLocationIsEmptyOrInThePciForm) {
  pw::SetupApiDeviceClasses classes;
  const auto adapters = classes.presentDevices(pw::SetupApiDeviceClasses::displayClassId());
  ASSERT_TRUE(adapters.has_value());
  for (const platform::DeviceInfo& adapter : *adapters) {
    if (adapter.location.empty()) continue;
    const std::optional<pw::PciLocation> at = pw::parsePciLocation(adapter.location);
    ASSERT_TRUE(at) << adapter.location;
    EXPECT_EQ(pw::pciLocationText(*at), adapter.location);
  }
}

}  // namespace
