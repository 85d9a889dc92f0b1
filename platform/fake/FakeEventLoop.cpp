#include "platform/fake/FakeEventLoop.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>

namespace platform::fake {

class FakeEventLoop::FakeTimer : public Timer {
 public:
  FakeTimer(FakeEventLoop& loop, int interval, std::function<void()> onTick)
      : loop_(loop), interval_(interval), due_(loop.now_ + interval), onTick_(std::move(onTick)) {}
  ~FakeTimer() override { std::erase(loop_.timers_, this); }

  void setInterval(int ms) override {
    if (ms == interval_) return;
    interval_ = ms;
    due_ = loop_.now_ + ms;
  }
  int interval() const override { return interval_; }

  FakeEventLoop& loop_;
  int interval_;
  int64_t due_;
  std::function<void()> onTick_;
  uint64_t serial_ = 0;  // creation order breaks ties between timers due at the same time
  bool ticking_ = false;  // its tick runs now: a loop run inside that tick leaves this timer out
};

FakeEventLoop::FakeEventLoop() = default;
FakeEventLoop::~FakeEventLoop() = default;

void FakeEventLoop::post(std::function<void()> work) {
  {
    std::lock_guard lock(m_);
    posted_.push_back(std::move(work));
  }
  postedCv_.notify_all();
}

bool FakeEventLoop::waitForPosted(int timeoutMs) {
  std::unique_lock lock(m_);
  return postedCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !posted_.empty(); });
}

std::unique_ptr<Timer> FakeEventLoop::createTimer(int intervalMs, std::function<void()> onTick) {
  auto timer = std::make_unique<FakeTimer>(*this, intervalMs, std::move(onTick));
  static uint64_t serial = 0;
  timer->serial_ = ++serial;
  timers_.push_back(timer.get());
  return timer;
}

void FakeEventLoop::processPendingEvents() {
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(m_);
      if (posted_.empty()) break;
      work = std::move(posted_.front());
      posted_.pop_front();
    }
    work();
  }
  // Timers already due at the current time tick too, as a real loop would deliver them.
  while (FakeTimer* t = nextDue(now_)) fire(t);
}

FakeEventLoop::FakeTimer* FakeEventLoop::nextDue(int64_t until) {
  FakeTimer* best = nullptr;
  for (FakeTimer* t : timers_)
    if (!t->ticking_ && t->due_ <= until && (!best || t->due_ < best->due_ || (t->due_ == best->due_ && t->serial_ < best->serial_)))
      best = t;
  return best;
}

void FakeEventLoop::fire(FakeTimer* timer) {
  // The next tick is one period after this one; a handler that changes the interval restarts it.
  timer->due_ = std::max(timer->due_, now_) + timer->interval_;
  if (timer->due_ <= now_) timer->due_ = now_ + std::max(1, timer->interval_);
  tick(timer);
}

void FakeEventLoop::tick(FakeTimer* timer) {
  timer->ticking_ = true;
  const uint64_t serial = timer->serial_;
  timer->onTick_();
  // The handler may have destroyed its own timer.
  for (FakeTimer* t : timers_)
    if (t->serial_ == serial) t->ticking_ = false;
}

void FakeEventLoop::advance(int64_t ms) {
  const int64_t target = now_ + ms;
  processPendingEvents();
  while (FakeTimer* t = nextDue(target)) {
    now_ = std::max(now_, t->due_);
    fire(t);
    processPendingEvents();
  }
  now_ = std::max(now_, target);
  processPendingEvents();
}

void FakeEventLoop::busy(int64_t ms) {
  now_ += ms;
  std::vector<FakeTimer*> due;
  for (FakeTimer* t : timers_)
    if (!t->ticking_ && t->due_ <= now_) due.push_back(t);
  std::sort(due.begin(), due.end(), [](FakeTimer* a, FakeTimer* b) { return a->due_ < b->due_; });
  for (FakeTimer* t : due) {
    if (std::find(timers_.begin(), timers_.end(), t) == timers_.end()) continue;
    t->due_ = now_ + t->interval_;
    tick(t);
  }
  processPendingEvents();
}

}  // namespace platform::fake
