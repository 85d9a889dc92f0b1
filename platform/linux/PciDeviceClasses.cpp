#include "platform/linux/PciDeviceClasses.h"

#include <libudev.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string_view>

namespace platform::linux_ {

namespace {

struct BaseClass {
  int code;
  const char* name;
};

constexpr int kDisplayBaseClass = 0x03;

// The base class names of the PCI ID database.
constexpr std::array<BaseClass, 22> kBaseClasses{{
    {0x00, "Unclassified device"},
    {0x01, "Mass storage controller"},
    {0x02, "Network controller"},
    {0x03, "Display controller"},
    {0x04, "Multimedia controller"},
    {0x05, "Memory controller"},
    {0x06, "Bridge"},
    {0x07, "Communication controller"},
    {0x08, "Generic system peripheral"},
    {0x09, "Input device controller"},
    {0x0a, "Docking station"},
    {0x0b, "Processor"},
    {0x0c, "Serial bus controller"},
    {0x0d, "Wireless controller"},
    {0x0e, "Intelligent controller"},
    {0x0f, "Satellite communications controller"},
    {0x10, "Encryption controller"},
    {0x11, "Signal processing controller"},
    {0x12, "Processing accelerators"},
    {0x13, "Non-Essential Instrumentation"},
    {0x40, "Coprocessor"},
    {0xff, "Unassigned class"},
}};

std::optional<int> baseClassOf(const std::string& classId) {
  for (const BaseClass& c : kBaseClasses)
    if (PciDeviceClasses::classId(c.code) == classId) return c.code;
  return std::nullopt;
}

// "0x8086" -> "8086"; empty when the attribute is missing.
std::string idText(udev_device* device, const char* attribute) {
  const char* value = udev_device_get_sysattr_value(device, attribute);
  if (!value) return {};
  std::string_view text(value);
  if (text.starts_with("0x")) text.remove_prefix(2);
  return std::string(text);
}

DeviceInfo deviceInfo(udev_device* device) {
  DeviceInfo info;
  if (const char* model = udev_device_get_property_value(device, "ID_MODEL_FROM_DATABASE")) info.friendlyName = model;
  const std::string vendor = idText(device, "vendor");
  const std::string product = idText(device, "device");
  if (!vendor.empty() && !product.empty()) info.description = vendor + ":" + product;
  if (const char* slot = udev_device_get_sysname(device)) info.location = slot;
  return info;
}

}  // namespace

std::string PciDeviceClasses::classId(int baseClass) {
  char id[16];
  std::snprintf(id, sizeof id, "pci-class-%02x", static_cast<unsigned>(baseClass) & 0xffu);
  return id;
}

std::vector<DeviceClassInfo> PciDeviceClasses::classes() {
  std::vector<DeviceClassInfo> list;
  for (const BaseClass& c : kBaseClasses) list.push_back({c.name, classId(c.code), c.code == kDisplayBaseClass});
  return list;
}

std::optional<std::vector<DeviceInfo>> PciDeviceClasses::presentDevices(const std::string& id) {
  const std::optional<int> baseClass = baseClassOf(id);
  if (!baseClass) return std::nullopt;

  std::unique_ptr<udev, decltype(&udev_unref)> context(udev_new(), udev_unref);
  if (!context) return std::nullopt;
  std::unique_ptr<udev_enumerate, decltype(&udev_enumerate_unref)> enumerate(udev_enumerate_new(context.get()),
                                                                             udev_enumerate_unref);
  if (!enumerate) return std::nullopt;
  // The class attribute is "0xBBSSPP": base class, subclass, programming interface.
  char pattern[16];
  std::snprintf(pattern, sizeof pattern, "0x%02x*", static_cast<unsigned>(*baseClass));
  if (udev_enumerate_add_match_subsystem(enumerate.get(), "pci") < 0 ||
      udev_enumerate_add_match_sysattr(enumerate.get(), "class", pattern) < 0 ||
      udev_enumerate_scan_devices(enumerate.get()) < 0)
    return std::nullopt;

  // Only what sysfs holds now is listed: a removed device is gone from it.
  std::vector<DeviceInfo> devices;
  udev_list_entry* entry;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
    std::unique_ptr<udev_device, decltype(&udev_device_unref)> device(
        udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)), udev_device_unref);
    if (device) devices.push_back(deviceInfo(device.get()));
  }
  return devices;
}

}  // namespace platform::linux_
