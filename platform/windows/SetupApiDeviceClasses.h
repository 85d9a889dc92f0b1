#pragma once
// The device setup classes and their present devices from SetupAPI. A class is named by its GUID
// in braces; the display class is the one of GUID_DEVCLASS_DISPLAY, whatever its description says.
#include "platform/DeviceClasses.h"

namespace platform::windows {

class SetupApiDeviceClasses : public DeviceClasses {
 public:
  // The installed classes. Where Windows gives no description (Wine gives none), the class's name
  // stands for it, else its GUID. The display class is always listed: every Windows has one.
  std::vector<DeviceClassInfo> classes() override;
  // SPDRP_FRIENDLYNAME and SPDRP_DEVICEDESC of each present device of the class, and for a PCI
  // device its location ("0000:01:00.0", from SPDRP_BUSNUMBER and SPDRP_ADDRESS).
  std::optional<std::vector<DeviceInfo>> presentDevices(const std::string& classId) override;

  static std::string displayClassId();
};

}  // namespace platform::windows
