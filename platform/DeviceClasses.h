#pragma once
// The device-class layer the adapter census needs (the system's device setup classes and their
// present devices).
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct DeviceClassInfo {
  std::string description;  // shown text, UTF-8
  std::string id;           // identity of the class (on Linux "pci-class-03" for display)
  bool isDisplayClass = false;
};

struct DeviceInfo {
  DeviceInfo() = default;
  DeviceInfo(std::string friendly, std::string describing, std::string at = {})
      : friendlyName(std::move(friendly)), description(std::move(describing)), location(std::move(at)) {}

  std::string friendlyName;  // may be empty
  std::string description;   // may be empty
  // Where the device sits, for matching it with other sources of facts about it: on Linux the
  // PCI address ("0000:01:00.0"); empty when unknown.
  std::string location;
};

class DeviceClasses {
 public:
  virtual ~DeviceClasses() = default;
  // The device setup classes, in enumeration order.
  virtual std::vector<DeviceClassInfo> classes() = 0;
  // The present devices of a class, or nothing when the set cannot be opened.
  virtual std::optional<std::vector<DeviceInfo>> presentDevices(const std::string& classId) = 0;
};

}  // namespace platform
