#pragma once
// The bus that --simulate runs the program on: one watchdog device holding a few stored resets,
// whose countdown runs on the steady clock. KORVEL_SIM_WATCHDOGS=2 (up to 4) plugs more of them,
// each with its own firmware version and resets, to try the device chooser.
#include <memory>
#include <thread>
#include <vector>

#include "platform/Stop.h"
#include "sim/SimHidBus.h"

namespace sim {

class DemoBus : public SimHidBus {
 public:
  DemoBus();
  ~DemoBus() override;

  SimWatchdog& watchdog() { return *watchdogs_.front(); }

 private:
  std::vector<std::shared_ptr<SimWatchdog>> watchdogs_;
  platform::StopSource stop_;
  std::thread ticker_;  // lets the countdown run out while no frame comes
};

}  // namespace sim
