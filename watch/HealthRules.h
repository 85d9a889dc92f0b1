#pragma once
// The rig-health rules on the readings of the census's adapters: a rig whose adapters idle (its
// mining program crashed, the machine still answering) is reset; one whose adapter overheats is
// powered off. A rule never acts on missing readings: an adapter that stops giving them is
// warned of once and the low-load rule waits until every adapter it counted reads again.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/GpuReadings.h"
#include "watch/HealthSettings.h"

namespace watch {

enum class HealthRule { LowLoad, Hot };

struct HealthEvent {
  enum class Kind {
    Started,       // the condition holds: the rule counts
    Cancelled,     // it no longer holds, or the rule cannot tell: the count is dropped
    Acts,          // it held for the whole time: the countdown window opens
    ReadingsLost,  // `adapter` stopped giving readings
  };
  Kind kind;
  HealthRule rule = HealthRule::LowLoad;
  std::string adapter;  // ReadingsLost only
  std::string why;      // Cancelled: what ended the count

  bool operator==(const HealthEvent&) const = default;
};

// One reading of every census adapter, at a time of the loop's monotonic clock.
struct HealthSample {
  int64_t atMs = 0;
  std::vector<platform::GpuAdapter> adapters;
  std::vector<platform::GpuReading> readings;  // one per adapter
  bool online = true;                          // the probe's host answered its last probe
};

class HealthRules {
 public:
  explicit HealthRules(const HealthSettings& settings = {}) : settings_(settings) {}

  // A change counts anew; the same settings change nothing.
  void setSettings(const HealthSettings& settings);
  const HealthSettings& settings() const { return settings_; }
  // After a start of the program or a relink: no count survives, and no adapter is missed.
  void restart();

  std::vector<HealthEvent> onSample(const HealthSample& sample);
  // A rule whose countdown runs, or whose end the system has taken, is held: it neither counts
  // nor acts, and counts anew once it is let go.
  void hold(HealthRule rule, bool held);

  bool counting(HealthRule rule) const;

 private:
  void lowLoad(const HealthSample& sample, bool readingsMissing, std::vector<HealthEvent>& events);
  void hot(const HealthSample& sample, std::vector<HealthEvent>& events);

  HealthSettings settings_;
  std::vector<platform::GpuAdapter> adapters_;  // the census the counts belong to
  std::vector<bool> gaveReadings_;              // per adapter: read at least once since the count began
  std::vector<bool> missing_;                   // per adapter: warned of, not read since
  std::optional<int64_t> lowSince_;
  std::vector<std::optional<int64_t>> hotSince_;
  bool hotStarted_ = false;
  bool lowHeld_ = false;
  bool hotHeld_ = false;
};

}  // namespace watch
