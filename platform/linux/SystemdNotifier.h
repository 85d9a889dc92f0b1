#pragma once
// The program's state for systemd, when systemd started it as a notify service: ready once the
// windows exist, alive at every link tick while the unit sets WatchdogSec, stopping on the way
// out. Outside such a service ($NOTIFY_SOCKET unset) it says nothing.
//
// It speaks systemd's notification protocol itself (one datagram of "VARIABLE=value" lines to the
// socket $NOTIFY_SOCKET names), so the program loads no libsystemd for three short messages.
#include <cstdint>
#include <optional>

#include "platform/Liveness.h"
#include "platform/linux/UnixDatagram.h"

namespace platform::linux_ {

class SystemdNotifier : public Liveness {
 public:
  SystemdNotifier();
  void ready();
  void alive() override;
  void stopping();

 private:
  void notify(const char* state);

  std::optional<UnixDatagram> socket_;  // none: no service manager listens
  uint64_t watchdogUs_ = 0;             // 0: systemd does not watch the program
  uint64_t lastPingUs_ = 0;
};

// The watchdog time systemd asks for in microseconds, from $WATCHDOG_USEC and $WATCHDOG_PID: 0
// when it is unset, not a positive number, or meant for another process (a WATCHDOG_PID that is
// not `pid`).
uint64_t watchdogUsFor(const char* watchdogUsec, const char* watchdogPid, long pid);

}  // namespace platform::linux_
