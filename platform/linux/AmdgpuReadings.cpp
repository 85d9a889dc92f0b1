#include "platform/linux/AmdgpuReadings.h"

#include <libudev.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>

namespace platform::linux_ {

namespace {

using UdevContext = std::unique_ptr<udev, decltype(&udev_unref)>;
using UdevDevice = std::unique_ptr<udev_device, decltype(&udev_device_unref)>;
using UdevEnumerate = std::unique_ptr<udev_enumerate, decltype(&udev_enumerate_unref)>;

// A whole decimal number, else nothing (a file mid-write, a driver's error text).
std::optional<long> wholeNumber(const char* text) {
  if (!text) return std::nullopt;
  std::string_view view(text);
  while (!view.empty() && (view.back() == '\n' || view.back() == ' ')) view.remove_suffix(1);
  long value = 0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (error != std::errc() || end != view.data() + view.size() || view.empty()) return std::nullopt;
  return value;
}

bool isTemperatureInput(std::string_view name) {
  return name.starts_with("temp") && name.ends_with("_input") && name.size() > std::strlen("temp_input");
}

// The hottest of the device's hwmon temperatures: amdgpu reports the edge, the junction and the
// memory, and the hottest is what a cooling fault shows first.
std::optional<double> hottest(udev* context, udev_device* pci) {
  UdevEnumerate enumerate(udev_enumerate_new(context), udev_enumerate_unref);
  if (!enumerate || udev_enumerate_add_match_parent(enumerate.get(), pci) < 0 ||
      udev_enumerate_add_match_subsystem(enumerate.get(), "hwmon") < 0 ||
      udev_enumerate_scan_devices(enumerate.get()) < 0)
    return std::nullopt;
  std::optional<double> result;
  udev_list_entry* entry;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
    UdevDevice hwmon(udev_device_new_from_syspath(context, udev_list_entry_get_name(entry)), udev_device_unref);
    if (!hwmon) continue;
    udev_list_entry* attribute;
    udev_list_entry_foreach(attribute, udev_device_get_sysattr_list_entry(hwmon.get())) {
      const char* name = udev_list_entry_get_name(attribute);
      if (!name || !isTemperatureInput(name)) continue;
      const std::optional<long> milli = wholeNumber(udev_device_get_sysattr_value(hwmon.get(), name));
      if (!milli) continue;
      const double celsius = static_cast<double>(*milli) / 1000.0;
      if (!result || celsius > *result) result = celsius;
    }
  }
  return result;
}

}  // namespace

GpuReading AmdgpuReadings::read(const std::string& pciAddress) {
  GpuReading reading;
  if (pciAddress.empty()) return reading;
  UdevContext context(udev_new(), udev_unref);
  if (!context) return reading;
  UdevDevice pci(udev_device_new_from_subsystem_sysname(context.get(), "pci", pciAddress.c_str()), udev_device_unref);
  if (!pci) return reading;
  const char* driver = udev_device_get_driver(pci.get());
  // Other drivers' hwmon (a board's sensors that hang below a bridge) say nothing of this card.
  if (driver && std::strcmp(driver, "amdgpu") != 0) return reading;
  if (const std::optional<long> busy = wholeNumber(udev_device_get_sysattr_value(pci.get(), "gpu_busy_percent"));
      busy && *busy >= 0 && *busy <= 100)
    reading.utilizationPercent = static_cast<double>(*busy);
  reading.temperatureCelsius = hottest(context.get(), pci.get());
  if (reading.any()) reading.source = "amdgpu";
  return reading;
}

}  // namespace platform::linux_
