#include "platform/EventLoop.h"

namespace platform {

bool EventLoop::invokeAndWait(std::function<void()> work, const StopToken& stop) {
  // The waiter and the work meet under the stop state's lock, so that a stop request wakes the
  // waiter through the same condition variable as the work's end. The work owns its share of the
  // state: it may run (or be dropped) after the waiter has returned.
  struct Call {
    bool done = false;
    bool cancelled = false;
  };
  const std::shared_ptr<StopState> state = stop.state() ? stop.state() : std::make_shared<StopState>();
  auto call = std::make_shared<Call>();
  post([state, call, work = std::move(work)] {
    {
      std::lock_guard guard(state->lock);
      if (call->cancelled) return;
    }
    work();
    {
      std::lock_guard guard(state->lock);
      call->done = true;
    }
    state->changed.notify_all();
  });
  std::unique_lock guard(state->lock);
  // A stop wakes the waiter even while the work runs: the UI thread that asks for the stop may
  // itself be inside the work (a handler nested in it), and must not wait for its own return.
  state->changed.wait(guard, [&] { return call->done || state->stopped; });
  if (!call->done) {
    call->cancelled = true;
    return false;
  }
  return true;
}

}  // namespace platform
