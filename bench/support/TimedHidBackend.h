#pragma once
// A HID backend that times what the program sends to the watchdog: each opening of a watchdog
// device (the moment of the link) and each ReadSettings and Heartbeat that went out, to the
// microsecond, handed to a HeartbeatStats. Everything the program does with the bus runs on its
// UI thread, and so do these records.
#include <memory>
#include <string>

#include "bench/support/HeartbeatStats.h"
#include "platform/HidBackend.h"

namespace bench {

class TimedHidBackend : public platform::HidBackend {
 public:
  TimedHidBackend(platform::HidBackend& inner, HeartbeatStats& stats);

  std::vector<platform::HidInterfaceInfo> enumerate() override;
  platform::HidOpened open(const std::string& path) override;

 private:
  platform::HidBackend& inner_;
  HeartbeatStats& stats_;
  std::vector<std::string> watchdogPaths_;  // of the last enumeration
  int nextHandle_ = 0;
};

}  // namespace bench
