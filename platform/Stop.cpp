#include "platform/Stop.h"

#include <thread>

namespace platform {

bool StopToken::stopRequested() const {
  if (!state_) return false;
  std::lock_guard guard(state_->lock);
  return state_->stopped;
}

bool StopToken::sleepFor(std::chrono::milliseconds duration) const {
  if (!state_) {
    std::this_thread::sleep_for(duration);
    return false;
  }
  std::unique_lock guard(state_->lock);
  return state_->changed.wait_for(guard, duration, [this] { return state_->stopped; });
}

void StopSource::requestStop() {
  {
    std::lock_guard guard(state_->lock);
    state_->stopped = true;
  }
  state_->changed.notify_all();
}

}  // namespace platform
