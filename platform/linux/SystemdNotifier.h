#pragma once
// The program's state for systemd, when systemd started it as a notify service: ready once the
// windows exist, alive at every link tick while the unit sets WatchdogSec, stopping on the way
// out. Outside such a service ($NOTIFY_SOCKET unset) it says nothing.
#include <cstdint>

#include "platform/Liveness.h"

namespace platform::linux_ {

class SystemdNotifier : public Liveness {
 public:
  SystemdNotifier();
  void ready();
  void alive() override;
  void stopping();

 private:
  uint64_t watchdogUs_ = 0;  // 0: systemd does not watch the program
  uint64_t lastPingUs_ = 0;
};

}  // namespace platform::linux_
