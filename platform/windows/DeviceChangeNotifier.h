#pragma once
// Device notices on Windows: WM_DEVICECHANGE with DBT_DEVNODES_CHANGED (7), which Windows
// broadcasts to top-level windows, and the arrivals and removals of HID interfaces, registered
// for the loop's window, so that no change of the HID devices is missed.
#include "platform/HidBackend.h"
#include "platform/windows/MessageLoop.h"

namespace platform::windows {

class DeviceChangeNotifier : public DeviceNotifier {
 public:
  explicit DeviceChangeNotifier(MessageLoop& loop) : loop_(loop) {}
  ~DeviceChangeNotifier() override { stop(); }
  // `onNodesChanged` runs on the UI thread, from the loop's window procedure.
  void start(std::function<void()> onNodesChanged) override;
  void stop() override;

 private:
  MessageLoop& loop_;
  void* registration_ = nullptr;  // HDEVNOTIFY
};

}  // namespace platform::windows
