#pragma once
// An event loop that also serves file descriptors on its own thread: the signal pipe, the system
// bus, the udev monitor wait in the loop like timers and posted work, with no thread of their own.
// Both loops the program runs on on Linux offer it: its own epoll loop and Qt's (the window).
#include <sys/epoll.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/EventLoop.h"

namespace platform::linux_ {

// A file descriptor watched by the loop; destroying it ends the watch (also from its callback).
class FdWatch {
 public:
  virtual ~FdWatch() = default;
};

class FdEventLoop : public EventLoop {
 public:
  // Calls `onReady` on the loop's thread, while `fd` is ready for `events` (EPOLLIN, EPOLLOUT;
  // poll()'s POLLIN and POLLOUT have the same values), with the events that are ready. A hang-up
  // or an error comes as EPOLLIN (and on the epoll loop also as EPOLLHUP or EPOLLERR): the read
  // then tells which. Level-triggered: the callback comes again while the descriptor stays ready.
  // The descriptor stays the caller's. Null when it cannot be watched (a plain file, a closed
  // number).
  virtual std::unique_ptr<FdWatch> watch(int fd, uint32_t events, std::function<void(uint32_t)> onReady) = 0;
  // Changes the events a watch waits for (sd-bus asks for EPOLLOUT only while it has output).
  virtual bool rewatch(FdWatch& watch, uint32_t events) = 0;
};

}  // namespace platform::linux_
