#pragma once
// The bus that --simulate runs the program on: one watchdog device holding a few stored resets,
// whose countdown runs on the steady clock. KORVEL_SIM_WATCHDOGS=2 (up to 4) plugs more of them,
// each with its own firmware version and resets, to try the device chooser;
// --simulate-resets N gives the first one N stored resets.
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/Stop.h"
#include "sim/SimHidBus.h"

namespace sim {

class DemoBus : public SimHidBus {
 public:
  // Reports kept of each device's traffic: a --simulate run goes on for days, two Heartbeats a
  // second. limitHistory() asks for more (or fewer).
  static constexpr size_t kHistory = 256;

  // `clock`: the watchdogs' clock, the steady clock when empty; tests move it on. `storedResets`:
  // how many resets the first watchdog holds (its usual three when not given), one a minute apart
  // going back from 2025, for a long statistics list.
  explicit DemoBus(MsClock clock = {}, std::optional<int> storedResets = std::nullopt);
  ~DemoBus() override;

  SimWatchdog& watchdog() { return *watchdogs_.front(); }
  // The bus's records and those of every demo watchdog keep the newest `reports` only.
  void limitHistory(size_t reports);

 private:
  void tick(const platform::StopToken& stop);

  std::vector<std::shared_ptr<SimWatchdog>> watchdogs_;
  platform::StopSource stop_;
  // Under the stop state's lock: the ticker must look again. Shared with the watchdogs, whose
  // frames may still come from a handle that outlives the bus.
  std::shared_ptr<bool> countdownSooner_ = std::make_shared<bool>(false);
  // Lets a countdown run out while no frame comes. It sleeps until the soonest countdown's end, so
  // an idle --simulate run does not wake it at all while the Heartbeats put that end off.
  std::thread ticker_;
};

}  // namespace sim
