#pragma once
// The end of the user's session as the system announces it. On Linux: the termination signals
// (SIGTERM, SIGHUP, SIGINT) and logind's PrepareForShutdown. A session end cannot be refused
// there; the program may only hold a delay lock on the shutdown so that it can say goodbye to the
// device before the system goes on.
#include <functional>
#include <string>

namespace platform {

// How the program is ended. The session's end (a shutdown, a reboot, a logout, a signal from
// anywhere) leaves the device armed, with its shutdown notice when the setting asks for it; the
// service manager stopping the program while the machine runs is the user's explicit close, as
// confirmed in the tray, which disarms the device.
enum class EndKind { SessionEnds, ServiceStopped };

struct EndNotice {
  // What announced the end: "SIGTERM", "SIGHUP", "SIGINT" or "PrepareForShutdown".
  std::string reason;
  EndKind kind = EndKind::SessionEnds;
  // How the kind was told, for the log (may be empty).
  std::string why;
};

class SessionEnd {
 public:
  virtual ~SessionEnd() = default;
  using EndHandler = std::function<void(const EndNotice& notice)>;
  // Starts listening. `onEnd` runs on the UI thread, once per announcement, until stop().
  virtual void start(EndHandler onEnd) = 0;
  // Stops listening: `onEnd` is not called after this returns (UI thread).
  virtual void stop() = 0;
  // Takes (true) or gives back (false) the delay lock on the system shutdown. Asking for the
  // state already held changes nothing. Failures are silent: the shutdown then does not wait.
  virtual void holdShutdownDelay(bool hold) = 0;
};

}  // namespace platform
