#pragma once
// The end of the session on Linux: SIGTERM, SIGHUP and SIGINT, and logind's PrepareForShutdown on
// the system bus (sd-bus; $DBUS_SYSTEM_BUS_ADDRESS is honoured), with a delay inhibitor lock
// ("shutdown", "delay") taken and given back on request. Everything is served by the UI thread's
// loop: the signal handler writes to a pipe the loop watches, and the bus is a LoopBus.
// The bus is connected only once the delay lock is first wanted (the shutdown notice is asked
// for), and then stays connected, watching PrepareForShutdown: without the notice the program
// needs neither the bus nor libsystemd, and a SIGTERM is how the shutdown ends it. A SIGTERM to
// a systemd unit connects once more, briefly, to ask whether it is the unit's stop.
#include <memory>
#include <string>

#include "platform/SessionEnd.h"
#include "platform/linux/FdEventLoop.h"

namespace platform::linux_ {

class LinuxSessionEnd : public SessionEnd {
 public:
  explicit LinuxSessionEnd(FdEventLoop& loop);
  ~LinuxSessionEnd() override;
  LinuxSessionEnd(const LinuxSessionEnd&) = delete;
  LinuxSessionEnd& operator=(const LinuxSessionEnd&) = delete;

  // Installs the signal handlers, watches their pipe and lets the signals through that main held
  // (a held one is announced now). The destructor leaves the signals ignored, not as they were:
  // the watch goes as the program ends, and a late signal must not kill it on the way.
  // Only one instance may be started at a time; starting again only replaces `onEnd`. When no
  // pipe can be made the session's end is not watched (said on stderr).
  void start(EndHandler onEnd) override;
  void stop() override;
  // Asks logind for the lock without waiting for its answer; a lock that arrives after it was
  // given back is closed at once. A refused lock is not asked for again until it has been given
  // back and wanted anew.
  void holdShutdownDelay(bool hold) override;

  // From now on a SIGTERM that systemd sends to stop the program's unit while the machine runs
  // is announced as EndKind::ServiceStopped (platform/linux/ServiceStop.h says how that is told);
  // every other end stays the end of the session. For the program without a window, which the
  // units run; the window's own end comes from its session.
  void recognizeServiceStop(bool recognize);

  // Whether the inhibitor's file descriptor is held right now.
  bool holdingShutdownDelay() const;
  // Whether the system bus is connected (it is only once the lock has been wanted).
  bool busOpen() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform::linux_
