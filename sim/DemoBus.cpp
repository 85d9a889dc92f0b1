#include "sim/DemoBus.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/ThreadStack.h"

namespace sim {
namespace {

// The n-th demo device (0 first): the first one as the demo has always shown it, every further one
// with a firmware version and a stored reset of its own, so that the chosen device can be told apart.
SimWatchdog::Config demoConfig(int n, const MsClock& clock) {
  SimWatchdog::Config config;
  config.clock = clock;
  config.beep = n == 0;
  config.countdownIndex = 4 + n;
  config.firmwareVersion = static_cast<uint8_t>(12 + n);
  if (n == 0)
    config.resets = {{2024, 3, 5, 7, 9}, {2024, 11, 18, 23, 41}, {2025, 1, 1, 0, 5}};
  else
    config.resets = {{2025, 2, 10 + n, 12, 30 + n}};
  return config;
}

// `n` distinct resets, a minute apart, the newest at the end of 2024.
std::vector<StoredReset> manyResets(int n) {
  std::vector<StoredReset> resets;
  resets.reserve(static_cast<size_t>(n));
  for (int i = n - 1; i >= 0; --i) {
    const int day = i / 1440, month = day / 28;
    resets.push_back({2024 - month / 12, 12 - month % 12, 28 - day % 28, 23 - i / 60 % 24, 59 - i % 60});
  }
  return resets;
}

int demoWatchdogCount() {
  const char* value = std::getenv("KORVEL_SIM_WATCHDOGS");
  return value ? std::clamp(std::atoi(value), 1, 4) : 1;
}

}  // namespace

DemoBus::DemoBus(MsClock clock, std::optional<int> storedResets) {
  for (int n = 0; n < demoWatchdogCount(); ++n) {
    SimWatchdog::Config config = demoConfig(n, clock);
    if (n == 0 && storedResets) config.resets = manyResets(*storedResets);
    watchdogs_.push_back(std::make_shared<SimWatchdog>(std::move(config)));
    watchdogs_.back()->limitHistory(kHistory);
    watchdogs_.back()->setOnCountdownSooner([sooner = countdownSooner_, state = stop_.token().state()] {
      {
        std::lock_guard lock(state->lock);
        *sooner = true;
      }
      state->changed.notify_all();
    });
    plugWatchdog(watchdogs_.back());
  }
  SimHidBus::limitHistory(kHistory);
  ticker_ = std::thread([this, stop = stop_.token()] { tick(stop); });
}

void DemoBus::tick(const platform::StopToken& stop) {
  // The simulated device sleeps most of its life.
  platform::giveBackUnusedStack();
  platform::StopState& state = *stop.state();
  for (;;) {
    pollWatchdogs();
    // Read before the lock is taken: a frame that brings an end closer meanwhile leaves its mark.
    const std::optional<int64_t> ms = msUntilCountdownEnds();
    std::unique_lock lock(state.lock);
    const auto woken = [&] { return state.stopped || *countdownSooner_; };
    if (ms)
      state.changed.wait_for(lock, std::chrono::milliseconds(*ms), woken);
    else
      state.changed.wait(lock, woken);
    if (state.stopped) return;
    *countdownSooner_ = false;
  }
}

void DemoBus::limitHistory(size_t reports) {
  SimHidBus::limitHistory(reports);
  for (const auto& watchdog : watchdogs_) watchdog->limitHistory(reports);
}

DemoBus::~DemoBus() {
  stop_.requestStop();
  ticker_.join();
}

}  // namespace sim
