#pragma once
// The bus that --simulate runs the program on: one watchdog device holding a few stored resets,
// whose countdown runs on the steady clock.
#include <memory>
#include <thread>

#include "sim/SimHidBus.h"

namespace sim {

class DemoBus : public SimHidBus {
 public:
  DemoBus();
  ~DemoBus() override;

  SimWatchdog& watchdog() { return *watchdog_; }

 private:
  std::shared_ptr<SimWatchdog> watchdog_;
  std::jthread ticker_;  // lets the countdown run out while no frame comes
};

}  // namespace sim
