#pragma once
// An event loop on virtual time for tests: nothing happens until the test advances the clock.
// Timers keep time by the real loops' own rule (platform::LoopTimers), on virtual time.
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/EventLoop.h"
#include "platform/LoopTimers.h"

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
  // The UI thread was busy for `ms`: time moves on with nothing run. Called by a test between
  // runs of the loop, the loop then serves what fell due meanwhile: each timer ticks once, late
  // (ticks do not queue up). Called inside a handler (a tick that takes long, posted work that
  // does), the handler goes on: what fell due waits until the loop runs again.
  void busy(int64_t ms);
  // Runs posted work until none is left (work posted from other threads included).
  void drain() { processPendingEvents(); }
  // Waits (real time, up to `timeoutMs`) until some thread has posted work; for reader threads.
  bool waitForPosted(int timeoutMs);


 private:
  // The oldest posted work, or nothing.
  std::function<void()> takePosted();

  std::mutex m_;
  std::deque<std::function<void()>> posted_;
  int64_t now_ = 0;
  LoopTimers timers_;
  int running_ = 0;  // handlers (ticks, posted work) running now, nested ones included
  bool quitting_ = false;
  std::condition_variable postedCv_;
};

}  // namespace platform::fake
