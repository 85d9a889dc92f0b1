#pragma once
// The UI thread's loop on QtCore (no widgets, so both front ends use it): precise QTimers and
// queued invocations.
#include <QElapsedTimer>

#include "platform/EventLoop.h"

namespace frontend::qtcore {

class QtEventLoop : public platform::EventLoop {
 public:
  QtEventLoop();
  void post(std::function<void()> work) override;
  std::unique_ptr<platform::Timer> createTimer(int intervalMs, std::function<void()> onTick) override;
  void processPendingEvents() override;
  void processEventsFor(int ms) override;
  int64_t nowMs() const override { return clock_.elapsed(); }
  void quit() override;
  bool quitting() const override { return quitting_; }
  // Runs the application's loop until quit(). A quit() that came before, while nothing ran the
  // loop or inside a box opened before it, is kept: run() then returns at once.
  void run();

 private:
  QElapsedTimer clock_;
  bool quitting_ = false;
};

}  // namespace frontend::qtcore
