#pragma once
// Device-nodes-changed notices from two sources as one: each notice of either reaches the one
// callback. The simulated HID bus runs beside the real machine this way, whose adapters the
// census reads and whose device changes the adapter watch and the countdown window must hear.
#include <functional>

#include "platform/HidBackend.h"

namespace platform {

class MergedDeviceNotifier : public DeviceNotifier {
 public:
  MergedDeviceNotifier(DeviceNotifier& first, DeviceNotifier& second) : first_(first), second_(second) {}
  // Both sources call the callback, each from its own thread: it must be safe for that (the
  // program's posts its work to the UI thread).
  void start(std::function<void()> onNodesChanged) override {
    first_.start(onNodesChanged);
    second_.start(std::move(onNodesChanged));
  }
  void stop() override {
    second_.stop();
    first_.stop();
  }

 private:
  DeviceNotifier& first_;
  DeviceNotifier& second_;
};

}  // namespace platform
