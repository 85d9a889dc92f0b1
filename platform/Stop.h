#pragma once
// Asking a thread to stop, and waking it from a wait when it is asked. Built on a mutex and a
// condition variable alone: the standard library's stop tokens, atomic waits and semaphores
// deadlock with mingw's libstdc++, and one form for every platform keeps the threads' rules in one
// place.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {

// What a source and its tokens share. A waiter that waits on `changed` under `lock` for its own
// condition also wakes when a stop is requested.
struct StopState {
  std::mutex lock;
  std::condition_variable changed;
  bool stopped = false;  // under `lock`
};

class StopToken {
 public:
  // A token whose stop is never requested.
  StopToken() = default;
  explicit StopToken(std::shared_ptr<StopState> state) : state_(std::move(state)) {}

  bool stopRequested() const;
  // Sleeps for `duration` unless a stop is requested first; true when it was.
  bool sleepFor(std::chrono::milliseconds duration) const;
  // The shared state; null for a token that never stops.
  const std::shared_ptr<StopState>& state() const { return state_; }

 private:
  std::shared_ptr<StopState> state_;
};

class StopSource {
 public:
  StopSource() : state_(std::make_shared<StopState>()) {}
  // Marks the stop and wakes every waiter on the state. Safe from any thread, more than once.
  void requestStop();
  bool stopRequested() const { return token().stopRequested(); }
  StopToken token() const { return StopToken(state_); }

 private:
  std::shared_ptr<StopState> state_;
};

}  // namespace platform
