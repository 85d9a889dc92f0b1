#pragma once
// The UI thread's loop without a toolkit: one epoll set holding a timerfd on the monotonic clock
// (armed for the timers' next wake-up), an eventfd that work posted from any thread wakes, and the file
// descriptors that the program's watches name (the udev monitor, the system bus, the signal pipe), all
// served by the one thread that runs the loop.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/LoopTimers.h"
#include "platform/linux/FdEventLoop.h"

namespace platform::linux_ {

class EpollEventLoop : public FdEventLoop {
 public:
  // Without an epoll set, an eventfd or a timerfd the loop cannot run: throws std::system_error.
  EpollEventLoop();
  ~EpollEventLoop() override;
  EpollEventLoop(const EpollEventLoop&) = delete;
  EpollEventLoop& operator=(const EpollEventLoop&) = delete;

  void post(std::function<void()> work) override;
  std::unique_ptr<Timer> createTimer(int intervalMs, std::function<void()> onTick) override;
  void processPendingEvents() override;
  // Returns early once quit() has been asked for.
  void processEventsFor(int ms) override;
  int64_t nowMs() const override;
  // Safe from any thread, also before run().
  void quit() override;
  bool quitting() const override { return quitting_.load(); }

  // Serves events until quit(); returns at once when quit() came first.
  void run();
  // The ready events come as epoll gives them (EPOLLIN, EPOLLOUT, EPOLLERR, EPOLLHUP). Null when
  // epoll refuses the descriptor.
  std::unique_ptr<FdWatch> watch(int fd, uint32_t events, std::function<void(uint32_t)> onReady) override;
  bool rewatch(FdWatch& watch, uint32_t events) override;

  struct WatchState;

 private:
  class LoopWatch;
  int64_t nowNs() const;
  // Waits until an event is ready or `deadlineNs` (monotonic; -1: no deadline), then serves it.
  void iterate(int64_t deadlineNs);
  void runPosted();
  // Arms the timerfd for `wake` (monotonic ns; -1 disarms it).
  void armTimerFd(int64_t wake);

  int epoll_ = -1;
  int wake_ = -1;
  int timerFd_ = -1;
  int64_t startNs_ = 0;
  std::atomic<bool> quitting_{false};

  std::mutex postedMutex_;
  std::deque<std::function<void()>> posted_;

  LoopTimers timers_;

  std::unordered_map<uint64_t, std::shared_ptr<WatchState>> watches_;
  uint64_t watchSerial_ = 0;
};

}  // namespace platform::linux_
