#pragma once
// Whether a SIGTERM is systemd stopping the program's own unit while the machine and the service
// manager stay up (an administrator's `systemctl stop`, the package being removed): that is the
// user's explicit close, where a shutdown, a reboot or the end of the user's session is the end of
// the session. Only systemd and logind can tell, so they are asked over D-Bus, on the UI thread's
// loop, with a bound of its own: a bus that does not answer leaves it the end of the session and
// never holds the end up.
//
// What is read: $INVOCATION_ID (set by systemd for every unit's processes: without it the signal
// came from elsewhere and no bus is asked); $MANAGERPID (set by a user's service manager for its
// units: then the manager is on the user's bus, else on the system bus); the manager's
// GetUnitByPID(our pid) and that unit's ActiveState ("deactivating" while systemd stops it, not
// after a `kill` from a shell); the manager's SystemState ("stopping" once shutdown.target is
// queued: a poweroff, a reboot, or for a user's manager the end of the user's session); logind's
// PreparingForShutdown (true from the moment logind starts a poweroff or reboot).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/FdEventLoop.h"

namespace platform::linux_ {

struct ServiceStopVerdict {
  bool explicitStop = false;
  std::string why;  // for the log line
};

// The rule, from what systemd and logind said (nothing: no answer within the bound).
ServiceStopVerdict judgeServiceStop(const std::optional<std::string>& unitState,
                                    const std::optional<std::string>& systemState, std::optional<bool> preparing,
                                    bool userManager);

// Whether systemd runs the program as a unit ($INVOCATION_ID).
bool runningAsUnit();

class ServiceStopQuery {
 public:
  static constexpr int kBoundMs = 1000;
  explicit ServiceStopQuery(FdEventLoop& loop);
  ~ServiceStopQuery();
  ServiceStopQuery(const ServiceStopQuery&) = delete;
  ServiceStopQuery& operator=(const ServiceStopQuery&) = delete;

  // Asks once; `done` runs on the loop's thread within kBoundMs (posted, never inside a bus
  // callback). A query asked again while one runs changes nothing.
  void ask(std::function<void(const ServiceStopVerdict&)> done);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform::linux_
