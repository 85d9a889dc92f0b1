#pragma once
// The platform services of one run of the program, chosen from the options: the Linux services,
// or the simulated HID bus with --simulate, each HID report traced with --trace. Both front ends
// build their Services from this.
#include <memory>

#include "app/Options.h"
#include "app/Services.h"
#include "platform/SessionEnd.h"
#include "platform/linux/FdEventLoop.h"

namespace platform::linux_ {
class LinuxSessionEnd;
}

namespace frontend {

class ServiceSet {
 public:
  explicit ServiceSet(const app::Options& options);
  ~ServiceSet();
  // The services with the front end's own loop and desktop. The loop watches the descriptors of
  // the udev monitor, the system bus and the signal pipe itself. `sessionEnd` replaces the Linux
  // session-end watcher (the headless front end wraps it to log).
  app::Services services(platform::linux_::FdEventLoop& loop, platform::Desktop& desktop,
                         platform::SessionEnd* sessionEnd = nullptr);
  // The Linux session-end watcher on `loop`, made on first use.
  platform::linux_::LinuxSessionEnd& linuxSessionEnd(platform::linux_::FdEventLoop& loop);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace frontend
