#include "sim/DemoBus.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace sim {
namespace {

// The n-th demo device (0 first): the first one as the demo has always shown it, every further one
// with a firmware version and a stored reset of its own, so that the chosen device can be told apart.
SimWatchdog::Config demoConfig(int n) {
  SimWatchdog::Config config;
  config.beep = n == 0;
  config.countdownIndex = 4 + n;
  config.firmwareVersion = static_cast<uint8_t>(12 + n);
  if (n == 0)
    config.resets = {{2024, 3, 5, 7, 9}, {2024, 11, 18, 23, 41}, {2025, 1, 1, 0, 5}};
  else
    config.resets = {{2025, 2, 10 + n, 12, 30 + n}};
  return config;
}

int demoWatchdogCount() {
  const char* value = std::getenv("KORVEL_SIM_WATCHDOGS");
  return value ? std::clamp(std::atoi(value), 1, 4) : 1;
}

}  // namespace

DemoBus::DemoBus() {
  for (int n = 0; n < demoWatchdogCount(); ++n) {
    watchdogs_.push_back(std::make_shared<SimWatchdog>(demoConfig(n)));
    plugWatchdog(watchdogs_.back());
  }
  ticker_ = std::thread([this, stop = stop_.token()] {
    while (!stop.sleepFor(std::chrono::milliseconds(250))) pollWatchdogs();
  });
}

DemoBus::~DemoBus() {
  stop_.requestStop();
  ticker_.join();
}

}  // namespace sim
