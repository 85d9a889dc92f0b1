#include "platform/linux/EpollEventLoop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

#include "platform/Lifetime.h"
#include "platform/linux/MonotonicClock.h"

namespace platform::linux_ {
namespace {

constexpr uint64_t kWakeId = 0;
constexpr uint64_t kTimerId = 1;
constexpr uint64_t kFirstWatchId = 2;
constexpr int64_t kNsPerMs = 1'000'000;

// One read takes the whole count of an eventfd or a timerfd and resets it.
void drainCounter(int fd) {
  uint64_t count = 0;
  (void)!read(fd, &count, sizeof count);
}

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

struct EpollEventLoop::WatchState {
  int fd = -1;
  std::function<void(uint32_t)> onReady;
  Lifetime::Token watch;  // gone once the watch has ended, also by a callback earlier in a round
};

class EpollEventLoop::LoopWatch : public FdWatch {
 public:
  LoopWatch(EpollEventLoop& loop, uint64_t id, std::shared_ptr<WatchState> state)
      : loop_(loop), id_(id), state_(std::move(state)) {
    state_->watch = lifetime_.token();
  }
  ~LoopWatch() override {
    lifetime_.end();
    epoll_ctl(loop_.epoll_, EPOLL_CTL_DEL, state_->fd, nullptr);
    loop_.watches_.erase(id_);
  }
  bool modify(uint32_t events) {
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = id_;
    return epoll_ctl(loop_.epoll_, EPOLL_CTL_MOD, state_->fd, &ev) == 0;
  }

 private:
  EpollEventLoop& loop_;
  uint64_t id_;
  std::shared_ptr<WatchState> state_;
  Lifetime lifetime_;
};

EpollEventLoop::EpollEventLoop()
    : startNs_(monotonicNs()),
      timers_([] { return monotonicNs(); }, [this](int64_t wakeNs) { armTimerFd(wakeNs); }),
      watchSerial_(kFirstWatchId) {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) fail("epoll_create1");
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (wake_ < 0 || timerFd_ < 0) {
    const int saved = errno;
    for (int fd : {epoll_, wake_, timerFd_})
      if (fd >= 0) close(fd);
    errno = saved;
    fail("eventfd/timerfd");
  }
  for (auto [fd, id] : {std::pair{wake_, kWakeId}, std::pair{timerFd_, kTimerId}}) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = id;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
  }
}

EpollEventLoop::~EpollEventLoop() {
  for (int fd : {epoll_, wake_, timerFd_}) close(fd);
}

int64_t EpollEventLoop::nowNs() const { return monotonicNs(); }

int64_t EpollEventLoop::nowMs() const { return (monotonicNs() - startNs_) / kNsPerMs; }

void EpollEventLoop::post(std::function<void()> work) {
  bool wasEmpty = false;
  {
    std::lock_guard lock(postedMutex_);
    wasEmpty = posted_.empty();
    posted_.push_back(std::move(work));
  }
  // One wake-up per batch: the loop takes every queued item once it runs.
  if (wasEmpty) {
    const uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
  }
}

std::unique_ptr<Timer> EpollEventLoop::createTimer(int intervalMs, std::function<void()> onTick) {
  return timers_.create(intervalMs, std::move(onTick));
}

std::unique_ptr<FdWatch> EpollEventLoop::watch(int fd, uint32_t events, std::function<void(uint32_t)> onReady) {
  const uint64_t id = watchSerial_++;
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = id;
  if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) return nullptr;
  auto state = std::make_shared<WatchState>();
  state->fd = fd;
  state->onReady = std::move(onReady);
  watches_.emplace(id, state);
  return std::make_unique<LoopWatch>(*this, id, std::move(state));
}

bool EpollEventLoop::rewatch(FdWatch& watch, uint32_t events) { return static_cast<LoopWatch&>(watch).modify(events); }

void EpollEventLoop::quit() {
  quitting_ = true;
  const uint64_t one = 1;
  (void)!write(wake_, &one, sizeof one);
}

void EpollEventLoop::run() {
  while (!quitting_) iterate(-1);
}

void EpollEventLoop::processPendingEvents() { iterate(0); }

void EpollEventLoop::processEventsFor(int ms) {
  const int64_t deadline = nowNs() + std::max(0, ms) * kNsPerMs;
  if (quitting_) {
    iterate(0);
    return;
  }
  while (!quitting_) {
    iterate(deadline);
    if (nowNs() >= deadline) break;
  }
}

void EpollEventLoop::armTimerFd(int64_t wake) {
  itimerspec spec{};
  if (wake >= 0) {
    // 0 would disarm the timer: a due time at the clock's very start is taken as 1 ns.
    const int64_t at = std::max<int64_t>(1, wake);
    spec.it_value.tv_sec = at / 1'000'000'000;
    spec.it_value.tv_nsec = at % 1'000'000'000;
  }
  timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &spec, nullptr);
}

void EpollEventLoop::iterate(int64_t deadlineNs) {
  bool pending = false;
  {
    std::lock_guard lock(postedMutex_);
    pending = !posted_.empty();
  }
  int timeout = -1;
  if (pending || deadlineNs == 0) {
    timeout = 0;
  } else if (deadlineNs > 0) {
    const int64_t left = deadlineNs - nowNs();
    timeout = left <= 0 ? 0 : static_cast<int>((left + kNsPerMs - 1) / kNsPerMs);
  }
  std::array<epoll_event, 16> events{};
  const int n = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), timeout);
  for (int i = 0; i < n; ++i) {
    const uint64_t id = events[i].data.u64;
    if (id == kWakeId) {
      drainCounter(wake_);
    } else if (id == kTimerId) {
      drainCounter(timerFd_);
      timers_.woke();  // a fired timerfd is disarmed
    } else {
      const auto it = watches_.find(id);
      if (it == watches_.end()) continue;  // ended by an earlier callback of this round
      const std::shared_ptr<WatchState> w = it->second;
      if (!w->watch.gone()) w->onReady(events[i].events);
    }
  }
  runPosted();
  timers_.runDue();
}

void EpollEventLoop::runPosted() {
  // Only what was queued when the round began, so that the round ends and the descriptors are
  // served. One item at a time from the queue, so that a handler that waits (a nested loop) runs
  // the items behind it in their order, and a tick that has fallen due before each: however
  // long the queue, a tick waits for one item at most.
  size_t count = 0;
  {
    std::lock_guard lock(postedMutex_);
    count = posted_.size();
  }
  for (; count > 0; --count) {
    timers_.runDue();
    std::function<void()> work;
    {
      std::lock_guard lock(postedMutex_);
      if (posted_.empty()) return;
      work = std::move(posted_.front());
      posted_.pop_front();
    }
    work();
  }
}

}  // namespace platform::linux_
