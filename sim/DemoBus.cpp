#include "sim/DemoBus.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace sim {
namespace {

SimWatchdog::Config demoConfig() {
  SimWatchdog::Config config;
  config.beep = true;
  config.countdownIndex = 4;
  config.firmwareVersion = 12;
  config.resets = {{2024, 3, 5, 7, 9}, {2024, 11, 18, 23, 41}, {2025, 1, 1, 0, 5}};
  return config;
}

}  // namespace

DemoBus::DemoBus() : watchdog_(std::make_shared<SimWatchdog>(demoConfig())) {
  plugWatchdog(watchdog_);
  ticker_ = std::jthread([this](std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    while (!stop.stop_requested()) {
      cv.wait_for(lock, stop, std::chrono::milliseconds(250), [] { return false; });
      if (!stop.stop_requested()) pollWatchdogs();
    }
  });
}

DemoBus::~DemoBus() {
  ticker_.request_stop();
  ticker_.join();
}

}  // namespace sim
