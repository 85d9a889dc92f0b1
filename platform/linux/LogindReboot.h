#pragma once
// The forced reboot on Linux: logind's Reboot over the system bus. Whether the user may reboot is
// logind's and polkit's decision; nothing here asks the user.
#include <chrono>
#include <memory>

#include "platform/SystemServices.h"
#include "platform/linux/FdEventLoop.h"

namespace platform::linux_ {

// The logind call that ends the machine, and how the warnings name it.
struct LogindEnd {
  const char* method;
  const char* noun;
};
inline constexpr LogindEnd kLogindReboot{"Reboot", "reboot"};
inline constexpr LogindEnd kLogindPowerOff{"PowerOff", "power-off"};

class LogindReboot : public Reboot {
 public:
  // How long logind may take to answer; past it the request counts as refused.
  static constexpr std::chrono::milliseconds kAnswerTimeout{25000};

  // Requests are served by `loop`, on a connection of their own that opens with the first request
  // (libsystemd is loaded then) and closes once no answer is awaited. The bus is the one
  // $DBUS_SYSTEM_BUS_ADDRESS names, else the system's.
  // `end` is the call made: the reboot, or the power-off (LogindPowerOff).
  explicit LogindReboot(FdEventLoop& loop, std::chrono::milliseconds answerTimeout = kAnswerTimeout,
                        LogindEnd end = kLogindReboot);
  // Gives up on answers still awaited, at once: their callbacks never run.
  ~LogindReboot() override;
  LogindReboot(const LogindReboot&) = delete;
  LogindReboot& operator=(const LogindReboot&) = delete;

  // Waits for logind's answer on the calling thread, on a connection of its own: true when it
  // accepted the request.
  bool reboot() override;
  // Sends the request and returns; the UI thread goes on (Heartbeats, the window) however long
  // logind takes, and `answered` runs on the loop with the answer. A refusal, no answer in time,
  // a missing logind or no system bus is false, and is said with logind's error name and text
  // through platform::warn.
  void requestReboot(std::function<void(bool accepted)> answered) override;

 private:
  struct Requests;
  std::unique_ptr<Requests> requests_;
};

// The forced power-off on Linux: logind's PowerOff, asked for as the reboot is.
class LogindPowerOff : public PowerOff {
 public:
  explicit LogindPowerOff(FdEventLoop& loop, std::chrono::milliseconds answerTimeout = LogindReboot::kAnswerTimeout)
      : call_(loop, answerTimeout, kLogindPowerOff) {}
  bool powerOff() override { return call_.reboot(); }
  void requestPowerOff(std::function<void(bool accepted)> answered) override {
    call_.requestReboot(std::move(answered));
  }

 private:
  LogindReboot call_;
};

}  // namespace platform::linux_
