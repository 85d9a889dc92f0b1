#pragma once
// The rig-health rules' settings: both rules off until the user turns them on.
namespace watch {

struct HealthSettings {
  // Low load: the average load of the adapters with readings below `lowLoadPercent` for
  // `lowLoadMinutes`.
  bool lowLoadOn = false;
  int lowLoadPercent = 30;  // 10..90, steps of 10
  int lowLoadMinutes = 10;  // 3..30
  // Only while the probe's host answers: a rig without network has nothing to do, and a reset
  // does not bring the network back.
  bool lowLoadOnlyOnline = false;
  // The countdown choice, as the adapter-loss watch's list: 0 no action, i a reset after
  // (i + 1) minutes' countdown.
  int lowLoadAction = 1;

  // Overheating: any adapter at or above `hotCelsius` for kHotSeconds.
  bool hotOn = false;
  int hotCelsius = 90;  // 60..100, steps of 5
  int hotAction = 1;    // the same list; the action is a power-off

  bool operator==(const HealthSettings&) const = default;
};

inline constexpr int kHotSeconds = 30;

}  // namespace watch
