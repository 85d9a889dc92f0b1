#pragma once
// A session end the test announces itself, recording the delay lock's state.
#include <vector>

#include "platform/SessionEnd.h"

namespace platform::fake {

class FakeSessionEnd : public SessionEnd {
 public:
  EndHandler onEnd;
  bool holding = false;
  std::vector<bool> lockRequests;  // every holdShutdownDelay call, in order
  std::function<void(bool)> onLockRequest;  // runs at each holdShutdownDelay call

  void start(EndHandler callback) override { onEnd = std::move(callback); }
  void stop() override { onEnd = nullptr; }
  void holdShutdownDelay(bool hold) override {
    lockRequests.push_back(hold);
    holding = hold;
    if (onLockRequest) onLockRequest(hold);
  }
  // The system announces the end of the session (a termination signal or the shutdown).
  void announce(const std::string& reason = "SIGTERM") {
    if (onEnd) onEnd({reason, EndKind::SessionEnds, ""});
  }
  // The service manager stops the program while the machine runs.
  void announceServiceStop() {
    if (onEnd) onEnd({"SIGTERM", EndKind::ServiceStopped, "systemd stops the program's unit while the machine runs"});
  }
};

}  // namespace platform::fake
