#pragma once
// An event loop on virtual time for tests: nothing happens until the test advances the clock.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/EventLoop.h"

namespace platform::fake {

class FakeEventLoop : public EventLoop {
 public:
  FakeEventLoop();
  ~FakeEventLoop() override;

  void post(std::function<void()> work) override;
  std::unique_ptr<Timer> createTimer(int intervalMs, std::function<void()> onTick) override;
  void processPendingEvents() override;
  // Runs events over `ms` of virtual time.
  void processEventsFor(int ms) override { advance(ms); }
  int64_t nowMs() const override { return now_; }
  void quit() override { quitting_ = true; }
  bool quitting() const override { return quitting_; }

  // Moves virtual time on by `ms`, running posted work and every timer tick as it falls due.
  void advance(int64_t ms);
  // The UI thread was busy for `ms`: time moves on with nothing run; afterwards each timer that
  // fell due ticks once (ticks do not queue up) and its period continues from then.
  void busy(int64_t ms);
  // Runs posted work until none is left (work posted from other threads included).
  void drain() { processPendingEvents(); }
  // Waits (real time, up to `timeoutMs`) until some thread has posted work; for reader threads.
  bool waitForPosted(int timeoutMs);

  class FakeTimer;

 private:
  friend class FakeTimer;
  FakeTimer* nextDue(int64_t until);
  void fire(FakeTimer* timer);

  std::mutex m_;
  std::deque<std::function<void()>> posted_;
  std::vector<FakeTimer*> timers_;
  int64_t now_ = 0;
  bool quitting_ = false;
  std::condition_variable postedCv_;
};

}  // namespace platform::fake
