#pragma once
// Told at every link tick that the UI thread still serves its timers. A service manager that
// watches the program (systemd's WatchdogSec) restarts it when these reports stop: a hung program
// is then restarted, and the watchdog device only resets the machine when the whole machine hangs.

namespace platform {

class Liveness {
 public:
  virtual ~Liveness() = default;
  virtual void alive() = 0;
};

}  // namespace platform
