#pragma once
// The UI thread's event loop. All behaviour of the program runs on that one thread; other threads
// (HID readers, the device monitor) only hand work to it through post() or invokeAndWait().
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Stop.h"

namespace platform {

// A periodic timer whose ticks run on the UI thread. Every loop keeps one rule of time:
// - The ticks are due on the period's grid: one interval after the start (creation, or the last
//   change of interval), and one interval after each due time.
// - A due tick runs as soon as the thread serves the loop, before any posted work that is still
//   waiting: a stream of posted work never holds a tick up.
// - Ticks never queue up: a tick that comes late (the thread was busy) runs once, and the next is
//   due at the next time on the grid; when that has passed too, one interval after the late tick.
// - A tick never nests into its own timer: while a tick runs the loop (processPendingEvents,
//   processEventsFor, a modal box), every other timer ticks and posted work runs, but a tick of
//   its own timer that falls due meanwhile is dropped; the next comes at the timer's next due
//   time on the grid after it. A 3000 ms timer whose first tick waits 4 s in the loop ticks at
//   3000, 9000, 12000 ms.
class Timer {
 public:
  virtual ~Timer() = default;
  // A different interval restarts the wait for the next tick; the same interval changes nothing.
  virtual void setInterval(int ms) = 0;
  virtual int interval() const = 0;
};

class EventLoop {
 public:
  virtual ~EventLoop() = default;

  // Queues work for the UI thread. Safe from any thread.
  virtual void post(std::function<void()> work) = 0;
  // From a thread other than the UI thread: runs `work` on the UI thread and waits until it has
  // returned. A stop request on `stop` wakes the waiter at once; work not yet started then never
  // runs. Returns whether the work ran to its end. `work` must own what it uses: the waiter may
  // have returned before it ends.
  bool invokeAndWait(std::function<void()> work, const StopToken& stop);

  // A periodic timer, running from creation until it is destroyed; the first tick comes one
  // interval after creation.
  virtual std::unique_ptr<Timer> createTimer(int intervalMs, std::function<void()> onTick) = 0;
  // Runs what is pending (posted work, due timers) and returns; used by handlers that wait.
  virtual void processPendingEvents() = 0;
  // Runs events for up to `ms` milliseconds, sleeping while there is nothing to do, then returns.
  virtual void processEventsFor(int ms) = 0;
  // Milliseconds of a monotonic clock (the loop's own time: virtual in the fake).
  virtual int64_t nowMs() const = 0;
  // Ends run(); the current handler finishes first.
  virtual void quit() = 0;
  virtual bool quitting() const = 0;
};

}  // namespace platform
