#pragma once
// The UI thread's event loop. All behaviour of the program runs on that one thread; other threads
// (HID readers, the device monitor) only hand work to it through post() or invokeAndWait().
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Stop.h"

namespace platform {

// A periodic timer whose ticks run on the UI thread. Ticks never queue up: after a busy spell of
// the thread at most one tick runs, and the period continues from there.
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
