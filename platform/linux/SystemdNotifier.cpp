#include "platform/linux/SystemdNotifier.h"

#include <systemd/sd-daemon.h>
#include <time.h>

namespace platform::linux_ {
namespace {
uint64_t monotonicUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}
}  // namespace

SystemdNotifier::SystemdNotifier() {
  uint64_t usec = 0;
  // 0 unsets nothing: a program the watched one starts (none here) would see the same variables.
  if (sd_watchdog_enabled(0, &usec) > 0) watchdogUs_ = usec;
}

void SystemdNotifier::ready() { sd_notify(0, "READY=1"); }

void SystemdNotifier::alive() {
  if (watchdogUs_ == 0) return;
  // A quarter of the watchdog's time between reports is plenty; the tick comes far more often.
  const uint64_t now = monotonicUs();
  if (lastPingUs_ != 0 && now - lastPingUs_ < watchdogUs_ / 4) return;
  lastPingUs_ = now;
  sd_notify(0, "WATCHDOG=1");
}

void SystemdNotifier::stopping() { sd_notify(0, "STOPPING=1"); }

}  // namespace platform::linux_
