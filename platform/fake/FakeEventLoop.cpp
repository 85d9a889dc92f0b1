#include "platform/fake/FakeEventLoop.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>

namespace platform::fake {
namespace {
constexpr int64_t kNsPerMs = 1'000'000;
}

FakeEventLoop::FakeEventLoop() : timers_([this] { return now_ * kNsPerMs; }, nullptr) {}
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
  return timers_.create(intervalMs, [this, onTick = std::move(onTick)] {
    ++running_;
    onTick();
    --running_;
  });
}

std::function<void()> FakeEventLoop::takePosted() {
  std::lock_guard lock(m_);
  if (posted_.empty()) return {};
  std::function<void()> work = std::move(posted_.front());
  posted_.pop_front();
  return work;
}

void FakeEventLoop::processPendingEvents() {
  // The due ticks first, then one piece of posted work, and again: a tick never waits behind
  // work posted before it fell due, however much of it there is.
  for (;;) {
    const bool ticked = timers_.runDue();
    std::function<void()> work = takePosted();
    if (!work) {
      if (ticked) continue;  // a tick that took time may have let another fall due
      break;
    }
    ++running_;
    work();
    --running_;
  }
}

void FakeEventLoop::advance(int64_t ms) {
  const int64_t target = now_ + ms;
  processPendingEvents();
  // From one due time to the next; those of a timer whose tick runs the loop now included, so
  // that it drops them as they come.
  for (int64_t due = timers_.nextDueNs(); due >= 0 && due <= target * kNsPerMs; due = timers_.nextDueNs()) {
    now_ = std::max(now_, (due + kNsPerMs - 1) / kNsPerMs);
    processPendingEvents();
  }
  now_ = std::max(now_, target);
  processPendingEvents();
}

void FakeEventLoop::busy(int64_t ms) {
  now_ += ms;
  if (running_ == 0) processPendingEvents();
}

}  // namespace platform::fake
