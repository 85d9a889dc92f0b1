#include "platform/LoopTimers.h"

#include <algorithm>

#include "platform/Lifetime.h"

namespace platform {
namespace {
constexpr int64_t kNsPerMs = 1'000'000;
}

struct LoopTimers::State {
  int interval = 0;
  int64_t dueNs = 0;
  std::function<void()> onTick;
  uint64_t serial = 0;
  Lifetime::Token timer;  // gone once the timer is destroyed, also by a tick earlier in a round
  bool ticking = false;

  int64_t periodNs() const { return std::max(1, interval) * kNsPerMs; }
  int64_t latestNs() const { return dueNs + periodNs() / 20; }
};

class LoopTimers::LoopTimer : public Timer {
 public:
  LoopTimer(LoopTimers& timers, std::shared_ptr<State> state) : timers_(timers), state_(std::move(state)) {
    state_->timer = lifetime_.token();
  }
  ~LoopTimer() override {
    lifetime_.end();
    std::erase(timers_.timers_, state_);
    timers_.changed();
  }
  void setInterval(int ms) override {
    ms = std::max(0, ms);
    if (ms == state_->interval) return;
    state_->interval = ms;
    state_->dueNs = timers_.nowNs_() + state_->periodNs();
    timers_.changed();
  }
  int interval() const override { return state_->interval; }

 private:
  LoopTimers& timers_;
  std::shared_ptr<State> state_;
  Lifetime lifetime_;
};

LoopTimers::LoopTimers(std::function<int64_t()> nowNs, std::function<void(int64_t)> arm)
    : nowNs_(std::move(nowNs)), arm_(std::move(arm)) {}

LoopTimers::~LoopTimers() = default;

void LoopTimers::changed() {
  const int64_t wake = wakeNs();
  if (wake == armed_) return;
  armed_ = wake;
  if (arm_) arm_(wake);
}

int64_t LoopTimers::msUntil(int64_t ns) const {
  const int64_t left = ns - nowNs_();
  return left <= 0 ? 0 : (left + kNsPerMs - 1) / kNsPerMs;
}

std::unique_ptr<Timer> LoopTimers::create(int intervalMs, std::function<void()> onTick) {
  auto state = std::make_shared<State>();
  state->interval = std::max(0, intervalMs);
  state->dueNs = nowNs_() + state->periodNs();
  state->onTick = std::move(onTick);
  state->serial = ++serial_;
  timers_.push_back(state);
  auto timer = std::make_unique<LoopTimer>(*this, std::move(state));
  changed();
  return timer;
}

bool LoopTimers::runDue() {
  const int64_t now = nowNs_();
  if (std::none_of(timers_.begin(), timers_.end(), [now](const auto& t) { return t->dueNs <= now; })) {
    if (armed_ == kUnarmed) changed();  // woken early
    return false;
  }
  std::vector<std::shared_ptr<State>> due;
  for (const auto& t : timers_)
    if (t->dueNs <= now) due.push_back(t);
  // The tick with the least room first: one that came late to share this wake-up does not hold
  // up one that is on time (a probe tick before the Heartbeat's).
  std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
    return a->latestNs() != b->latestNs() ? a->latestNs() < b->latestNs() : a->serial < b->serial;
  });
  for (const auto& t : due) {
    // An earlier tick may have ended this timer or restarted its wait.
    if (t->timer.gone() || t->dueNs > now) continue;
    // The next tick is due one period after this one was, so that a late tick keeps the grid;
    // when that has passed too (the thread was busy longer than a period), one period from now:
    // ticks never queue up.
    const int64_t at = nowNs_();
    t->dueNs += t->periodNs();
    if (t->dueNs <= at) t->dueNs = at + t->periodNs();
    // A tick that falls due while its own timer's tick runs the loop (a box, a wait) is dropped:
    // a handler never runs inside itself.
    if (t->ticking) continue;
    t->ticking = true;
    // The wake-up for what falls due next, before the tick: a tick that runs the loop (a box, a
    // wait) needs it there.
    changed();
    t->onTick();
    t->ticking = false;
  }
  changed();
  return true;
}

int64_t LoopTimers::nextDueNs() const {
  int64_t next = -1;
  for (const auto& t : timers_)
    if (next < 0 || t->dueNs < next) next = t->dueNs;
  return next;
}

int64_t LoopTimers::wakeNs() const {
  int64_t latest = -1;
  for (const auto& t : timers_)
    if (latest < 0 || t->latestNs() < latest) latest = t->latestNs();
  int64_t wake = -1;
  for (const auto& t : timers_)
    if (t->dueNs <= latest && t->dueNs > wake) wake = t->dueNs;
  return wake;
}

}  // namespace platform
