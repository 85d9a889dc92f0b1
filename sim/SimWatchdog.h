#pragma once
// A firmware model of the watchdog device: it takes every output frame the program sends and
// answers with the device's input reports, and it runs the device's own reset countdown. In the
// simulation an expired countdown only records a reset; nothing is ever rebooted.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/HidBackend.h"

namespace sim {

// Milliseconds of a monotonic clock; tests hand in virtual time.
using MsClock = std::function<int64_t()>;
MsClock steadyMsClock();

// The date and time of one stored reset, as the device keeps it.
struct StoredReset {
  int year = 2000;  // calendar year
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  bool operator==(const StoredReset&) const = default;
};

// One frame the device took, for tests and the demo's log.
enum class FrameKind {
  ReadSettings,
  ReadStatistics,
  Heartbeat,
  ShutdownNotice,
  DisableWatchdog,
  ClearStatistics,
  BeepOn,
  BeepOff,
  SetCountdown,
  TestOutput,
  Unknown
};
struct ReceivedFrame {
  FrameKind kind = FrameKind::Unknown;
  std::vector<uint8_t> report;  // the whole output report, report ID first
};

class SimWatchdog {
 public:
  static constexpr const char* kProduct = "HID KORVEL";
  // A 64-byte vendor report each way, plus the report ID byte.
  static constexpr platform::HidCaps kCaps{65, 65, 0};

  struct Config {
    bool beep = false;
    int countdownIndex = 2;  // 0..9: k + 1 minutes
    uint8_t firmwareVersion = 12;
    std::vector<StoredReset> resets;
    MsClock clock;  // the countdown's clock; steady time when empty
  };

  explicit SimWatchdog(Config config);
  SimWatchdog();

  // Where the device's input reports go (report ID first, kCaps.inputReportByteLength bytes).
  // Called without the device's lock held, on the thread that caused the report.
  void setSender(std::function<void(const std::vector<uint8_t>&)> send);

  // One output report from the host, report ID first.
  void receive(const uint8_t* report, size_t length);
  // Checks the countdown against the clock; an expired countdown records a reset.
  void poll();
  // Milliseconds of the clock until the running countdown runs out (0: it has; poll() records
  // it); nothing while no countdown runs.
  std::optional<int64_t> msUntilCountdownEnds() const;

  // What the device sends on its own.
  void releaseKeepOn();  // KeepOnReleased; the keep-on marker is dropped
  void requestClose();   // CloseRequest

  // State, for tests and the demo.
  bool beep() const;
  int countdownIndex() const;
  uint8_t firmwareVersion() const;
  bool keepOn() const;
  bool countdownRunning() const;
  std::vector<StoredReset> resets() const;
  std::vector<ReceivedFrame> received() const;
  std::vector<uint8_t> testOutputs() const;  // the TestOutput codes in order
  int shutdownNotices() const;
  // For long runs: received() and testOutputs() keep only the newest `frames` entries.
  void limitHistory(size_t frames);
  // Called (without the lock) with each reset that an expired countdown records.
  void setOnReset(std::function<void(const StoredReset&)> onReset);
  // Called (without the lock) when a frame starts the countdown or brings its end closer, on the
  // thread that sent it: whoever waits for the end to poll() must look again. A frame that puts
  // the end off (every Heartbeat while the countdown runs) or stops the countdown calls nothing.
  void setOnCountdownSooner(std::function<void()> onSooner);

 private:
  using Reports = std::vector<std::vector<uint8_t>>;
  void take(const uint8_t* report, size_t length, Reports& out);
  void expireIfDue(std::vector<StoredReset>& recorded);
  std::optional<int64_t> countdownEnd() const;  // the clock's time; under the lock
  std::vector<uint8_t> reply(std::initializer_list<uint8_t> payload) const;
  void send(const Reports& reports, const std::vector<StoredReset>& recorded);

  mutable std::mutex m_;
  Config state_;
  bool keepOn_ = false;
  std::optional<int64_t> countdownStart_;  // set while the countdown runs
  std::optional<StoredReset> lastHeartbeatTime_;
  int64_t lastHeartbeatAt_ = 0;
  std::vector<ReceivedFrame> received_;
  size_t historyLimit_ = SIZE_MAX;
  std::vector<uint8_t> testOutputs_;
  int shutdownNotices_ = 0;
  std::function<void(const std::vector<uint8_t>&)> send_;
  std::function<void(const StoredReset&)> onReset_;
  std::function<void()> onSooner_;
};

}  // namespace sim
