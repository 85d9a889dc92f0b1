#include "platform/EventLoop.h"

#include <condition_variable>
#include <mutex>

namespace platform {

bool EventLoop::invokeAndWait(std::function<void()> work, std::stop_token stop) {
  struct Shared {
    std::mutex m;
    std::condition_variable cv;
    bool started = false;
    bool done = false;
    bool cancelled = false;
  };
  auto shared = std::make_shared<Shared>();
  post([shared, work = std::move(work)] {
    {
      std::lock_guard lock(shared->m);
      if (shared->cancelled) return;
      shared->started = true;
    }
    work();
    std::lock_guard lock(shared->m);
    shared->done = true;
    shared->cv.notify_all();
  });
  // The stop callback is in place before the lock is taken and goes after it is released: it runs
  // at once in this thread when the stop was already requested, and its destructor waits for a
  // callback running on the stopping thread, which needs the lock too.
  std::stop_callback wake(stop, [&shared] {
    std::lock_guard l(shared->m);
    shared->cv.notify_all();
  });
  std::unique_lock lock(shared->m);
  // A stop wakes the waiter even while the work runs: the UI thread that asks for the stop may
  // itself be inside the work (a handler nested in it), and must not wait for its own return.
  shared->cv.wait(lock, [&] { return shared->done || stop.stop_requested(); });
  if (!shared->done) {
    shared->cancelled = true;
    return false;
  }
  return true;
}

}  // namespace platform
