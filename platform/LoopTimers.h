#pragma once
// The timers of one event loop and the rule of time that every loop keeps (platform::Timer): due
// times on each period's grid, a late tick once, ticks that never nest into their own timer. The
// loop supplies its clock and wakes itself by wakeNs(); it calls runDue() whenever it serves the
// loop, also before each piece of posted work, so that a tick never waits behind posted work.
// One thread only: the loop's.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/EventLoop.h"

namespace platform {

class LoopTimers {
 public:
  // `nowNs`: the loop's monotonic clock in nanoseconds. `changed`: runs when the next time to
  // wake may have changed (a timer made, changed or destroyed, ticks run), for a loop that keeps
  // a system timer armed for it.
  LoopTimers(std::function<int64_t()> nowNs, std::function<void()> changed);
  ~LoopTimers();
  LoopTimers(const LoopTimers&) = delete;
  LoopTimers& operator=(const LoopTimers&) = delete;

  // The first tick one interval from now. The timer must not outlive this object.
  std::unique_ptr<Timer> create(int intervalMs, std::function<void()> onTick);
  // Runs the ticks due now, the one with the least room first (see wakeNs), and drops those of
  // timers whose tick runs now further out. Whether any was due.
  bool runDue();
  // The earliest due time; -1 without timers.
  int64_t nextDueNs() const;
  // When the loop should wake: the latest due time that makes no tick later than a twentieth of
  // its interval after it is due (the bound of Qt's default, coarse timers), so that ticks that
  // fall due close together share one wake-up; a lone timer is woken on time. -1 without timers.
  int64_t wakeNs() const;

  struct State;

 private:
  class LoopTimer;
  void changed();

  std::function<int64_t()> nowNs_;
  std::function<void()> changed_;
  std::vector<std::shared_ptr<State>> timers_;
  uint64_t serial_ = 0;
};

}  // namespace platform
