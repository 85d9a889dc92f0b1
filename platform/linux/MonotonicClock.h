#pragma once
// The monotonic clock, as the loop's timerfd, sd-bus's deadlines and systemd's watchdog count.
#include <time.h>

#include <cstdint>

namespace platform::linux_ {

inline int64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

inline uint64_t monotonicUs() { return static_cast<uint64_t>(monotonicNs() / 1000); }

}  // namespace platform::linux_
