#pragma once
// HID on Windows: the HID interfaces that SetupAPI lists under HidD_GetHidGuid, their product
// strings and capabilities from hid.dll, and overlapped reads that the controller can wake.
#include "platform/HidBackend.h"

namespace platform::windows {

class HidDllBackend : public HidBackend {
 public:
  std::vector<HidInterfaceInfo> enumerate() override;
  HidOpened open(const std::string& path) override;
};

}  // namespace platform::windows
