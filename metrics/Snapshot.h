#pragma once
// The program's state as the metrics show it: a plain copy that the UI thread keeps up to date and
// the listener's threads read, so that no thread but the UI thread ever touches the program.
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/Frames.h"

namespace metrics {

// One census adapter's readings, as the metrics show them.
struct GpuSample {
  int index = 0;
  std::string name;
  std::optional<double> utilization;  // 0..1
  std::optional<double> temperature;  // degrees Celsius
};

// A rig-health rule's state.
enum class RuleState { Off = 0, Waiting = 1, Counting = 2 };

struct Snapshot {
  std::string version;
  double startTime = 0;  // Unix seconds

  bool linked = false;
  std::string product;   // of the active device, while linked
  std::string firmware;  // from the device's settings reply; empty until it came

  uint64_t heartbeats = 0;
  double lastHeartbeat = 0;  // Unix seconds; 0 before the first
  std::array<uint64_t, device::kFrameKinds> framesWritten{};
  std::array<uint64_t, device::kReplyKinds> reportsReceived{};

  int resets = 0;                     // the device's stored resets, as the statistics list shows them
  std::optional<double> newestReset;  // Unix seconds of the newest of them

  int adaptersNow = 0;
  int adaptersStored = 0;

  bool countdownRunning = false;
  double countdownLeft = 0;  // seconds until the reboot request

  uint64_t rebootRequests = 0;
  uint64_t rebootRefusals = 0;

  std::optional<double> echoRoundTrip;  // seconds, of the last answered echo
  uint64_t echoes = 0;
  uint64_t echoFailures = 0;
  std::string probeHost;  // only when the user allowed it and the probe runs

  std::vector<GpuSample> gpus;  // at most KORVEL_METRICS_GPU_ADAPTERS reach the exposition
  RuleState lowLoadRule = RuleState::Off;
  RuleState hotRule = RuleState::Off;
};

// One snapshot behind a mutex: the UI thread changes it in place, a reader takes a copy. Each
// holds the lock only for that, so a flood of readers cannot hold up the UI thread for long.
class SharedSnapshot {
 public:
  void update(const std::function<void(Snapshot&)>& change) {
    const std::lock_guard<std::mutex> lock(mutex_);
    change(snapshot_);
  }
  Snapshot copy() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return snapshot_;
  }

 private:
  mutable std::mutex mutex_;
  Snapshot snapshot_;
};

}  // namespace metrics
