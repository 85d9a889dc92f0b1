// The Linux device-class layer against a umockdev test bed of PCI devices, and the census and the
// watch on top of it.
#include <gtest/gtest.h>
#include <umockdev.h>

#include <string>
#include <vector>

#include "platform/linux/PciDeviceClasses.h"
#include "tests/watch/WatchRig.h"

namespace {

using platform::linux_::PciDeviceClasses;

const std::string kDisplay = PciDeviceClasses::classId(0x03);

class PciTestBed : public testing::Test {
 protected:
  PciTestBed() : bed_(umockdev_testbed_new()) {}
  ~PciTestBed() override { g_object_unref(bed_); }

  // A PCI device with its class code ("0x030000") and IDs; `model` is the hardware database's
  // name, none when null.
  std::string addPci(const char* slot, const char* classCode, const char* vendor, const char* device,
                     const char* model) {
    gchar* path = model ? umockdev_testbed_add_device(bed_, "pci", slot, nullptr, "class", classCode, "vendor", vendor,
                                                      "device", device, nullptr, "ID_MODEL_FROM_DATABASE", model,
                                                      nullptr)
                        : umockdev_testbed_add_device(bed_, "pci", slot, nullptr, "class", classCode, "vendor", vendor,
                                                      "device", device, nullptr, nullptr);
    EXPECT_NE(path, nullptr) << "run under umockdev-wrapper";
    std::string syspath = path ? path : "";
    g_free(path);
    return syspath;
  }

  // A VGA adapter known to the hardware database, a 3D controller it does not know, a network card.
  void addTypicalMachine() {
    vga_ = addPci("0000:00:02.0", "0x030000", "0x8086", "0x3e92", "CoffeeLake-S GT2 [UHD Graphics 630]");
    addPci("0000:01:00.0", "0x030200", "0x10de", "0x1eb8", nullptr);
    addPci("0000:02:00.0", "0x020000", "0x8086", "0x15b8", "Ethernet Connection (2) I219-V");
  }

  UMockdevTestbed* bed_;
  std::string vga_;
  PciDeviceClasses classes_;
};

TEST_F(PciTestBed, DisplayClassHoldsEveryDisplayControllerAndNothingElse) {
  addTypicalMachine();
  const auto devices = classes_.presentDevices(kDisplay);
  ASSERT_TRUE(devices);
  ASSERT_EQ(devices->size(), 2u);
  EXPECT_EQ((*devices)[0].friendlyName, "CoffeeLake-S GT2 [UHD Graphics 630]");
  EXPECT_EQ((*devices)[0].description, "8086:3e92");
  EXPECT_EQ((*devices)[1].friendlyName, "");
  EXPECT_EQ((*devices)[1].description, "10de:1eb8");

  const auto network = classes_.presentDevices(PciDeviceClasses::classId(0x02));
  ASSERT_TRUE(network);
  ASSERT_EQ(network->size(), 1u);
  EXPECT_EQ((*network)[0].friendlyName, "Ethernet Connection (2) I219-V");
}

TEST_F(PciTestBed, ExactlyOneDisplayClassIsOffered) {
  int display = 0;
  for (const platform::DeviceClassInfo& c : classes_.classes())
    if (c.isDisplayClass) {
      ++display;
      EXPECT_EQ(c.id, kDisplay);
    }
  EXPECT_EQ(display, 1);
}

TEST_F(PciTestBed, NoAdapterIsAnEmptySetAndAnUnknownClassCannotBeOpened) {
  addPci("0000:02:00.0", "0x020000", "0x8086", "0x15b8", nullptr);
  const auto devices = classes_.presentDevices(kDisplay);
  ASSERT_TRUE(devices);
  EXPECT_TRUE(devices->empty());
  for (const char* id : {"", "pci-class-3", "pci-class-99", "{4d36e968-e325-11ce-bfc1-08002be10318}"})
    EXPECT_FALSE(classes_.presentDevices(id)) << id;
}

TEST_F(PciTestBed, CensusListsTheMachinesAdaptersAndTheWatchSeesOneGo) {
  addTypicalMachine();
  watch_test::WatchRig rig(&classes_);
  app::TMainForm& m = rig.start();
  ASSERT_EQ(m.DeviceTreeView.nodes().size(), 1u);
  EXPECT_EQ(m.DeviceTreeView.nodes()[0].text, "Видеоадаптеры");
  EXPECT_EQ(m.DeviceTreeView.nodes()[0].children,
            (std::vector<std::string>{"CoffeeLake-S GT2 [UHD Graphics 630]", "10de:1eb8"}));
  EXPECT_EQ(m.StaticText1.caption(), "Найдено 2");

  rig.watch(true, 2, 1);
  umockdev_testbed_uevent(bed_, vga_.c_str(), "remove");
  umockdev_testbed_remove_device(bed_, vga_.c_str());
  rig.deviceChange();
  EXPECT_EQ(m.DeviceTreeView.nodes()[0].children, std::vector<std::string>{"10de:1eb8"});
  EXPECT_EQ(m.StaticText1.caption(), "Найдено 1");
  EXPECT_TRUE(rig.tool().form.visible());
}

}  // namespace
