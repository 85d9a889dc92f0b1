#include "platform/windows/DeviceChangeNotifier.h"

#include <windows.h>
// After windows.h:
#include <dbt.h>
// mingw-w64's HID headers declare no C linkage of their own.
extern "C" {
#include <hidsdi.h>
}

namespace platform::windows {

void DeviceChangeNotifier::start(std::function<void()> onNodesChanged) {
  stop();
  loop_.onMessage(WM_DEVICECHANGE, [onNodesChanged = std::move(onNodesChanged)](WPARAM code, LPARAM data)
                                       -> std::optional<LRESULT> {
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    const bool hidInterface = (code == DBT_DEVICEARRIVAL || code == DBT_DEVICEREMOVECOMPLETE) && header &&
                              header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE;
    if (code == DBT_DEVNODES_CHANGED || hidInterface) onNodesChanged();
    return TRUE;
  });
  DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  HidD_GetHidGuid(&filter.dbcc_classguid);
  registration_ = RegisterDeviceNotificationW(loop_.window(), &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

void DeviceChangeNotifier::stop() {
  if (registration_) UnregisterDeviceNotification(registration_);
  registration_ = nullptr;
  loop_.removeMessageHandler(WM_DEVICECHANGE);
}

}  // namespace platform::windows
