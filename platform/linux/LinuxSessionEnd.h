#pragma once
// The end of the session on Linux: SIGTERM, SIGHUP and SIGINT, and logind's PrepareForShutdown on
// the system bus (sd-bus; $DBUS_SYSTEM_BUS_ADDRESS is honoured), with a delay inhibitor lock
// ("shutdown", "delay") taken and given back on request. One watcher thread waits on the signal
// pipe and the bus and posts each announcement to the UI thread's loop.
#include <atomic>
#include <memory>
#include <thread>

#include "platform/EventLoop.h"
#include "platform/SessionEnd.h"

namespace platform::linux_ {

class LinuxSessionEnd : public SessionEnd {
 public:
  explicit LinuxSessionEnd(EventLoop& loop);
  ~LinuxSessionEnd() override;

  // Installs the signal handlers, starts the watcher thread and lets the signals through that main
  // held (a held one is announced now). The destructor leaves the signals ignored, not as they
  // were: the watcher goes as the program ends, and a late signal must not kill it on the way.
  // Only one instance may be started at a time; starting again only replaces `onEnd`. When no
  // pipe can be made the session's end is not watched (said on stderr).
  void start(EndHandler onEnd) override;
  void stop() override;
  void holdShutdownDelay(bool hold) override;

  // Whether the inhibitor's file descriptor is held right now (set by the watcher thread).
  bool holdingShutdownDelay() const { return holding_.load(); }

 private:
  struct Watcher;
  EventLoop& loop_;
  std::unique_ptr<Watcher> watcher_;
  std::atomic<bool> wantHold_{false};
  std::atomic<bool> holding_{false};
};

}  // namespace platform::linux_
