#pragma once
// The timers of one event loop and the rule of time that every loop keeps (platform::Timer): due
// times on each period's grid, a late tick once, ticks that never nest into their own timer. The
// loop supplies its clock and one system timer that wakes it when told; it calls runDue()
// whenever it serves the loop, also before each piece of posted work, so that a tick never waits
// behind posted work. One thread only: the loop's.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/EventLoop.h"

namespace platform {

class LoopTimers {
 public:
  // `nowNs`: the loop's monotonic clock in nanoseconds. `arm`: told the time to wake the loop
  // (wakeNs(); -1: never) whenever that changes, to arm the loop's system timer for it; also
  // before a tick runs, as a tick that runs the loop needs the wake-ups of the others.
  LoopTimers(std::function<int64_t()> nowNs, std::function<void(int64_t wakeNs)> arm);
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
  // The system timer has fired: the time to wake is told again even when it has not changed (a
  // timer that came early, a periodic system timer that would otherwise keep its old interval).
  void woke() { armed_ = kUnarmed; }
  // Milliseconds from now until `ns`, rounded up (a wake-up before the due time would find nothing
  // to run); 0 when it has come.
  int64_t msUntil(int64_t ns) const;

  struct State;

 private:
  class LoopTimer;
  // Tells `arm` the time to wake, if that has changed since it was last told.
  void changed();

  static constexpr int64_t kUnarmed = -2;
  std::function<int64_t()> nowNs_;
  std::function<void(int64_t)> arm_;
  int64_t armed_ = kUnarmed;
  std::vector<std::shared_ptr<State>> timers_;
  uint64_t serial_ = 0;
};

}  // namespace platform
