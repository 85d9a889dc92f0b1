#pragma once
// The forced reboot on Linux: logind's Reboot over the system bus. Whether the user may reboot is
// logind's and polkit's decision; nothing here asks the user.
#include <chrono>
#include <memory>

#include "platform/EventLoop.h"
#include "platform/SystemServices.h"

namespace platform::linux_ {

class LogindReboot : public Reboot {
 public:
  // How long logind may take to answer; past it the request counts as refused.
  static constexpr std::chrono::milliseconds kAnswerTimeout{25000};

  // Answers are handed to `loop`. The bus is the one $DBUS_SYSTEM_BUS_ADDRESS names, else the
  // system's.
  explicit LogindReboot(EventLoop& loop, std::chrono::milliseconds answerTimeout = kAnswerTimeout);
  // Gives up on answers still awaited, at once.
  ~LogindReboot() override;
  LogindReboot(const LogindReboot&) = delete;
  LogindReboot& operator=(const LogindReboot&) = delete;

  // Waits for logind's answer on the calling thread: true when it accepted the request.
  bool reboot() override;
  // Sends the request from a thread of its own, so the UI thread goes on (Heartbeats, the window)
  // however long logind takes. A refusal, no answer in time, a missing logind or no system bus
  // is false, and is said with logind's error name and text through platform::warn.
  void requestReboot(std::function<void(bool accepted)> answered) override;

 private:
  struct Requests;
  EventLoop& loop_;
  std::chrono::milliseconds answerTimeout_;
  std::unique_ptr<Requests> requests_;
};

}  // namespace platform::linux_
