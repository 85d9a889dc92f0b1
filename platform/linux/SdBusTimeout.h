#pragma once
// How long a poll() may wait before sd-bus has work of its own (a method call timing out):
// milliseconds, rounded up, or -1 when the bus sets no time.
#include <systemd/sd-bus.h>
#include <time.h>

#include <cstdint>

namespace platform::linux_ {

inline int sdBusPollTimeoutMs(sd_bus* bus) {
  uint64_t until = 0;
  if (!bus || sd_bus_get_timeout(bus, &until) < 0 || until == UINT64_MAX) return -1;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t nowUs = static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
  return until <= nowUs ? 0 : static_cast<int>((until - nowUs + 999) / 1000);
}

}  // namespace platform::linux_
