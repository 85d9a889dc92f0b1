#pragma once
// The UI thread's loop on QtCore, for the window: the program's timers on one precise QTimer that
// wakes the loop when they are due, queued invocations, and QSocketNotifiers for the descriptors
// the program watches.
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/LoopTimers.h"
#include "platform/linux/FdEventLoop.h"

namespace frontend::qtcore {

class QtEventLoop : public platform::linux_::FdEventLoop {
 public:
  QtEventLoop();
  ~QtEventLoop() override;
  // Each piece of work is one event of Qt's queue, so a nested loop (a modal box) serves the ones
  // behind it as it serves any other event. The work itself waits in a queue of the loop's own
  // under a mutex: the poster's writes are seen by the loop thread through that lock, and the
  // work (what it captured) is always destroyed on the loop thread, never by the poster. The
  // ticks that have fallen due run before each piece: Qt hands out all posted events queued
  // before its own timers get a turn.
  void post(std::function<void()> work) override;
  std::unique_ptr<platform::Timer> createTimer(int intervalMs, std::function<void()> onTick) override;
  void processPendingEvents() override;
  void processEventsFor(int ms) override;
  int64_t nowMs() const override { return clock_.elapsed(); }
  void quit() override;
  bool quitting() const override { return quitting_; }
  // A read and a write notifier, each enabled while its events are asked for. Readiness comes as
  // EPOLLIN or EPOLLOUT alone: Qt tells a hang-up or an error as readable. Null for what poll()
  // cannot wait on (a plain file, a directory, a closed number), as on the epoll loop.
  std::unique_ptr<platform::linux_::FdWatch> watch(int fd, uint32_t events,
                                                   std::function<void(uint32_t)> onReady) override;
  bool rewatch(platform::linux_::FdWatch& watch, uint32_t events) override;
  // Runs the application's loop until quit(). A quit() that came before, while nothing ran the
  // loop or inside a box opened before it, is kept: run() then returns at once.
  void run();

 private:
  class PostedWork;
  // Runs the oldest posted work, the queue's lock held on entry and let go before the work runs.
  void runOnePosted(std::unique_lock<std::mutex>& lock);

  QElapsedTimer clock_;
  QTimer wake_;  // single-shot, armed for the timers' next wake-up
  platform::LoopTimers timers_;
  std::atomic<bool> quitting_{false};
  std::mutex postedMutex_;
  std::deque<std::function<void()>> posted_;
  std::unique_ptr<PostedWork> receiver_;  // lives on the loop thread; takes one event per post
};

}  // namespace frontend::qtcore
