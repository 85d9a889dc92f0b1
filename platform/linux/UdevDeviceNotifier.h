#pragma once
// Device-nodes-changed notices from a udev monitor: any device of the system arriving or leaving.
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/HidBackend.h"
#include "platform/linux/FdEventLoop.h"

namespace platform::linux_ {

// Watches on a thread of its own, or on the UI thread's loop where it watches descriptors (the
// monitor is a file descriptor like any other). One plug or unplug is a burst of udev events (USB
// device, interfaces, HID device, hidraw and input nodes); the burst becomes one notice once
// `quiet` has passed without another event, as Windows sends one device-change message for it.
class UdevDeviceNotifier : public DeviceNotifier {
 public:
  explicit UdevDeviceNotifier(std::chrono::milliseconds quiet = std::chrono::milliseconds(50));
  // Served by `loop`: start(), stop() and the notices all on the loop's thread.
  explicit UdevDeviceNotifier(FdEventLoop& loop, std::chrono::milliseconds quiet = std::chrono::milliseconds(50));
  ~UdevDeviceNotifier() override;
  UdevDeviceNotifier(const UdevDeviceNotifier&) = delete;
  UdevDeviceNotifier& operator=(const UdevDeviceNotifier&) = delete;

  // Events from the moment start() returns are seen. Without udev nothing is ever noticed.
  void start(std::function<void()> onNodesChanged) override;
  // Ends the watch and waits for the thread; a burst not yet quiet is not noticed. Not to be
  // called from the callback.
  void stop() override;

 private:
  struct OnLoop;
  std::chrono::milliseconds quiet_;
  FdEventLoop* loop_ = nullptr;
  std::unique_ptr<OnLoop> onLoop_;
  std::thread thread_;
  int stopFd_ = -1;
};

}  // namespace platform::linux_
