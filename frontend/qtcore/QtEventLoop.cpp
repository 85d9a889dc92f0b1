#include "frontend/qtcore/QtEventLoop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <sys/stat.h>

namespace frontend::qtcore {
namespace {

class QtFdWatch : public platform::linux_::FdWatch {
 public:
  QtFdWatch(int fd, std::function<void(uint32_t)> onReady)
      : read_(fd, QSocketNotifier::Read),
        write_(fd, QSocketNotifier::Write),
        onReady_(std::make_shared<std::function<void(uint32_t)>>(std::move(onReady))) {
    // The callback may end the watch: Qt's notifier outlives its own signal, and the callback
    // (what it captured) is kept alive until it returns.
    QObject::connect(&read_, &QSocketNotifier::activated, [cb = onReady_] {
      const auto keep = cb;
      (*keep)(EPOLLIN);
    });
    QObject::connect(&write_, &QSocketNotifier::activated, [cb = onReady_] {
      const auto keep = cb;
      (*keep)(EPOLLOUT);
    });
  }
  void ask(uint32_t events) {
    read_.setEnabled(events & EPOLLIN);
    write_.setEnabled(events & EPOLLOUT);
  }

 private:
  QSocketNotifier read_;
  QSocketNotifier write_;
  std::shared_ptr<std::function<void(uint32_t)>> onReady_;
};

}  // namespace

std::unique_ptr<platform::linux_::FdWatch> QtEventLoop::watch(int fd, uint32_t events,
                                                              std::function<void(uint32_t)> onReady) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return nullptr;
  auto watch = std::make_unique<QtFdWatch>(fd, std::move(onReady));
  watch->ask(events);
  return watch;
}

bool QtEventLoop::rewatch(platform::linux_::FdWatch& watch, uint32_t events) {
  static_cast<QtFdWatch&>(watch).ask(events);
  return true;
}

// The receiver of the loop's own events: one for each piece of posted work.
class QtEventLoop::PostedWork : public QObject {
 public:
  static inline const QEvent::Type kType = static_cast<QEvent::Type>(QEvent::registerEventType());
  explicit PostedWork(QtEventLoop& loop) : loop_(loop) {}
  bool event(QEvent* e) override {
    // The event was made by the posting thread: it is read only under the lock the poster held.
    bool isWork = false;
    {
      const std::lock_guard lock(loop_.postedMutex_);
      isWork = e->type() == kType;
    }
    if (!isWork) return QObject::event(e);
    // A tick that has fallen due goes first: Qt hands out every event posted before it looks at
    // its own timers again.
    loop_.timers_.runDue();
    std::unique_lock lock(loop_.postedMutex_);
    loop_.runOnePosted(lock);
    return true;
  }

 private:
  QtEventLoop& loop_;
};

QtEventLoop::QtEventLoop()
    : timers_([this] { return clock_.nsecsElapsed(); },
              [this](int64_t wakeNs) {
                if (wakeNs < 0)
                  wake_.stop();
                else
                  wake_.start(static_cast<int>(timers_.msUntil(wakeNs)));
              }),
      receiver_(std::make_unique<PostedWork>(*this)) {
  clock_.start();
  wake_.setSingleShot(true);
  wake_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&wake_, &QTimer::timeout, [this] {
    timers_.woke();
    timers_.runDue();
  });
}

// Work still queued is dropped with its events, as Qt drops a destroyed receiver's.
QtEventLoop::~QtEventLoop() = default;

void QtEventLoop::post(std::function<void()> work) {
  // The event goes out under the lock, so that the events' order is the queue's and the loop
  // thread, which takes the lock before it runs the work, sees everything the poster did.
  const std::lock_guard lock(postedMutex_);
  posted_.push_back(std::move(work));
  QCoreApplication::postEvent(receiver_.get(), new QEvent(PostedWork::kType));
}

void QtEventLoop::runOnePosted(std::unique_lock<std::mutex>& lock) {
  if (posted_.empty()) return;
  std::function<void()> work = std::move(posted_.front());
  posted_.pop_front();
  lock.unlock();
  if (work) work();
}

std::unique_ptr<platform::Timer> QtEventLoop::createTimer(int intervalMs, std::function<void()> onTick) {
  return timers_.create(intervalMs, std::move(onTick));
}

void QtEventLoop::processPendingEvents() {
  timers_.runDue();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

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
