#pragma once
// The UI thread's loop on QtCore, for the window: precise QTimers, queued invocations, and
// QSocketNotifiers for the descriptors the program watches.
#include <QElapsedTimer>

#include "platform/linux/FdEventLoop.h"

namespace frontend::qtcore {

class QtEventLoop : public platform::linux_::FdEventLoop {
 public:
  QtEventLoop();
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
  QElapsedTimer clock_;
  bool quitting_ = false;
};

}  // namespace frontend::qtcore
