// The adapters' Linux readings: amdgpu's sysfs files on a umockdev test bed, NVIDIA's library
// replaced by a stand-in loaded by path.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <umockdev.h>

#include <string>
#include <vector>

#include "platform/linux/LinuxGpuReadings.h"
#include "platform/linux/PciDeviceClasses.h"

namespace {

using platform::GpuAdapter;
using platform::GpuReading;
using platform::linux_::LinuxGpuReadings;
using platform::linux_::NvmlReadings;

class GpuBed : public testing::Test {
 protected:
  GpuBed() : bed_(umockdev_testbed_new()) {}
  ~GpuBed() override { g_object_unref(bed_); }

  std::string addDisplay(const char* slot, const char* busy) {
    gchar* path = busy ? umockdev_testbed_add_device(bed_, "pci", slot, nullptr, "class", "0x030000", "vendor",
                                                     "0x1002", "device", "0x73bf", "gpu_busy_percent", busy, nullptr,
                                                     nullptr)
                       : umockdev_testbed_add_device(bed_, "pci", slot, nullptr, "class", "0x030000", "vendor",
                                                     "0x8086", "device", "0x3e92", nullptr, nullptr);
    EXPECT_NE(path, nullptr) << "run under umockdev-wrapper";
    std::string syspath = path ? path : "";
    g_free(path);
    return syspath;
  }
  void addHwmon(const std::string& parent, const char* name, const char* temp1, const char* temp2) {
    gchar* path = umockdev_testbed_add_device(bed_, "hwmon", name, parent.c_str(), "name", "amdgpu", "temp1_input",
                                              temp1, "temp2_input", temp2, "temp1_label", "edge", nullptr, nullptr);
    EXPECT_NE(path, nullptr);
    g_free(path);
  }

  UMockdevTestbed* bed_;
};

TEST_F(GpuBed, CensusGivesEachAdapterItsPciAddress) {
  addDisplay("0000:03:00.0", "37");
  const auto devices = platform::linux_::PciDeviceClasses().presentDevices(
      platform::linux_::PciDeviceClasses::classId(0x03));
  ASSERT_TRUE(devices && devices->size() == 1);
  EXPECT_EQ((*devices)[0].location, "0000:03:00.0");
}

struct SysfsCase {
  const char* name;
  const char* busy;   // gpu_busy_percent, none when null
  const char* temp1;  // hwmon temperatures, no hwmon when null
  const char* temp2;
  std::optional<double> utilization;
  std::optional<double> temperature;
};

TEST_F(GpuBed, AmdgpuFilesGiveLoadAndTheHottestTemperature) {
  const SysfsCase cases[] = {
      {"load and two sensors", "37", "54000", "61500", 37.0, 61.5},
      {"load without hwmon", "100", nullptr, nullptr, 100.0, std::nullopt},
      {"an unreadable load is no load", "busy\n", "40000", "39000", std::nullopt, 40.0},
      {"a load out of range is no load", "250", "40000", "39000", std::nullopt, 40.0},
      {"an idle card reads zero", "0", "30000", "bad", 0.0, 30.0},
  };
  int n = 0;
  for (const SysfsCase& c : cases) {
    const std::string slot = "0000:0" + std::to_string(++n) + ":00.0";
    const std::string path = addDisplay(slot.c_str(), c.busy);
    if (c.temp1) addHwmon(path, ("hwmon" + std::to_string(n)).c_str(), c.temp1, c.temp2);
    const std::vector<GpuReading> readings = LinuxGpuReadings("/nonexistent/libnvidia-ml.so.1").read({{"card", slot}});
    ASSERT_EQ(readings.size(), 1u) << c.name;
    EXPECT_EQ(readings[0].utilizationPercent, c.utilization) << c.name;
    EXPECT_EQ(readings[0].temperatureCelsius, c.temperature) << c.name;
    EXPECT_EQ(readings[0].source, "amdgpu") << c.name;
  }
}

TEST_F(GpuBed, ACardWithoutTheFilesAnUnknownAddressAndAVanishedCardHaveNoReadings) {
  addDisplay("0000:00:02.0", nullptr);
  const std::string amd = addDisplay("0000:03:00.0", "55");
  LinuxGpuReadings readings("/nonexistent/libnvidia-ml.so.1");
  std::vector<GpuReading> got = readings.read({{"intel", "0000:00:02.0"}, {"amd", "0000:03:00.0"}, {"x", ""},
                                               {"y", "0000:09:00.0"}});
  ASSERT_EQ(got.size(), 4u);
  EXPECT_FALSE(got[0].any());
  EXPECT_EQ(got[1].utilizationPercent, 55.0);
  EXPECT_FALSE(got[2].any());
  EXPECT_FALSE(got[3].any());

  umockdev_testbed_remove_device(bed_, amd.c_str());
  got = readings.read({{"amd", "0000:03:00.0"}});
  EXPECT_FALSE(got[0].any()) << "a card gone from sysfs reads nothing, not zero";
}

class TestNvml : public testing::Test {
 protected:
  TestNvml() : handle_(dlopen(KORVEL_TEST_NVML, RTLD_NOW)) {
    EXPECT_NE(handle_, nullptr) << dlerror();
    set_ = reinterpret_cast<void (*)(unsigned, unsigned, unsigned, int)>(dlsym(handle_, "testNvmlSet"));
    initFails_ = reinterpret_cast<void (*)(int)>(dlsym(handle_, "testNvmlInitFails"));
    initCalls_ = reinterpret_cast<int (*)()>(dlsym(handle_, "testNvmlInitCalls"));
    shutdownCalls_ = reinterpret_cast<int (*)()>(dlsym(handle_, "testNvmlShutdownCalls"));
    set_(0, 87, 71, 0);
    set_(1, 12, 64, 0);
    initFails_(0);
  }
  ~TestNvml() override { dlclose(handle_); }

  void* handle_;
  void (*set_)(unsigned, unsigned, unsigned, int);
  void (*initFails_)(int);
  int (*initCalls_)();
  int (*shutdownCalls_)();
};

TEST_F(TestNvml, CardsAreMatchedByPciAddressAndALostCardReadsNothing) {
  const int inits = initCalls_();
  const int shutdowns = shutdownCalls_();
  {
    NvmlReadings nvml(KORVEL_TEST_NVML);
    GpuReading first = nvml.read("0000:01:00.0");
    EXPECT_EQ(first.utilizationPercent, 87.0);
    EXPECT_EQ(first.temperatureCelsius, 71.0);
    EXPECT_EQ(first.source, "NVML");
    GpuReading second = nvml.read("0000:02:00.0");
    EXPECT_EQ(second.utilizationPercent, 12.0);
    EXPECT_EQ(second.temperatureCelsius, 64.0);
    EXPECT_FALSE(nvml.read("0000:03:00.0").any()) << "no card there";
    EXPECT_FALSE(nvml.read("0000:01:00.1").any()) << "NVML names the card by function 0";
    EXPECT_FALSE(nvml.read("garbage").any());

    set_(0, 87, 71, 1);
    EXPECT_FALSE(nvml.read("0000:01:00.0").any()) << "a lost card is no reading, not zero load";
    set_(0, 3, 50, 0);
    EXPECT_EQ(nvml.read("0000:01:00.0").utilizationPercent, 3.0);
    EXPECT_EQ(initCalls_(), inits + 1) << "started once, not per reading";
  }
  EXPECT_EQ(shutdownCalls_(), shutdowns + 1);
}

TEST_F(TestNvml, ALibraryThatDoesNotStartOrIsMissingGivesNoReadings) {
  initFails_(1);
  const int shutdowns = shutdownCalls_();
  {
    NvmlReadings nvml(KORVEL_TEST_NVML);
    EXPECT_FALSE(nvml.read("0000:01:00.0").any());
    EXPECT_FALSE(nvml.available());
  }
  EXPECT_EQ(shutdownCalls_(), shutdowns) << "what did not start is not shut down";
  NvmlReadings missing("/nonexistent/libnvidia-ml.so.1");
  EXPECT_FALSE(missing.read("0000:01:00.0").any());
  EXPECT_FALSE(missing.available());
}

TEST_F(TestNvml, AnNvidiaCardWithoutAmdgpuFilesIsReadThroughTheLibrary) {
  UMockdevTestbed* bed = umockdev_testbed_new();
  gchar* path = umockdev_testbed_add_device(bed, "pci", "0000:01:00.0", nullptr, "class", "0x030000", "vendor",
                                            "0x10de", "device", "0x1eb8", nullptr, nullptr);
  g_free(path);
  const std::vector<GpuReading> got = LinuxGpuReadings(KORVEL_TEST_NVML).read({{"nvidia", "0000:01:00.0"}});
  g_object_unref(bed);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].utilizationPercent, 87.0);
  EXPECT_EQ(got[0].source, "NVML");
}

}  // namespace
