#include "frontend/qtcore/QtEventLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

namespace frontend::qtcore {
namespace {

class QtTimer : public platform::Timer {
 public:
  QtTimer(int interval, std::function<void()> onTick) {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [cb = std::move(onTick)] { cb(); });
    timer_.start(interval);
  }
  void setInterval(int ms) override {
    if (ms == timer_.interval()) return;
    timer_.start(ms);  // restarts the wait
  }
  int interval() const override { return timer_.interval(); }

 private:
  QTimer timer_;
};

}  // namespace

QtEventLoop::QtEventLoop() { clock_.start(); }

void QtEventLoop::post(std::function<void()> work) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

std::unique_ptr<platform::Timer> QtEventLoop::createTimer(int intervalMs, std::function<void()> onTick) {
  return std::make_unique<QtTimer>(intervalMs, std::move(onTick));
}

void QtEventLoop::processPendingEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtEventLoop::processEventsFor(int ms) {
  if (quitting_) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return;
  }
  QEventLoop nested;
  QTimer::singleShot(ms, Qt::PreciseTimer, &nested, &QEventLoop::quit);
  nested.exec();
}

void QtEventLoop::run() {
  // QCoreApplication::exec() forgets an exit() asked for before it started.
  if (!quitting_) QCoreApplication::exec();
}

void QtEventLoop::quit() {
  quitting_ = true;
  // Not quit(): under a window system quit() first asks every window to close, and the main
  // window refuses a close from outside, so the program would go on running. The program's own
  // end cannot be refused.
  QCoreApplication::exit(0);
}

}  // namespace frontend::qtcore
