#pragma once
// The end of the user's session as the system announces it. On Linux: the termination signals
// (SIGTERM, SIGHUP, SIGINT) and logind's PrepareForShutdown. A session end cannot be refused
// there; the program may only hold a delay lock on the shutdown so that it can say goodbye to the
// device before the system goes on.
#include <functional>
#include <string>

namespace platform {

class SessionEnd {
 public:
  virtual ~SessionEnd() = default;
  // What announced the end: "SIGTERM", "SIGHUP", "SIGINT" or "PrepareForShutdown".
  using EndHandler = std::function<void(const std::string& reason)>;
  // Starts listening. `onEnd` runs on the UI thread, once per announcement, until stop().
  virtual void start(EndHandler onEnd) = 0;
  // Stops listening: `onEnd` is not called after this returns (UI thread).
  virtual void stop() = 0;
  // Takes (true) or gives back (false) the delay lock on the system shutdown. Asking for the
  // state already held changes nothing. Failures are silent: the shutdown then does not wait.
  virtual void holdShutdownDelay(bool hold) = 0;
};

}  // namespace platform
