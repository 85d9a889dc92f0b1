#include "platform/linux/UdevDeviceNotifier.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/linux/UdevPtr.h"

namespace platform::linux_ {
namespace {

using Clock = std::chrono::steady_clock;

bool isPlugEvent(udev_device* dev) {
  const char* action = udev_device_get_action(dev);
  return action && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0);
}

void watch(udev_monitor* monitor, int stopFd, std::chrono::milliseconds quiet,
           const std::function<void()>& onNodesChanged) {
  std::optional<Clock::time_point> noticeAt;  // set while a burst is under way
  for (;;) {
    int timeout = -1;
    if (noticeAt) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*noticeAt - Clock::now());
      timeout = int(std::max<long long>(0, left.count()));
    }
    pollfd fds[2] = {{udev_monitor_get_fd(monitor), POLLIN, 0}, {stopFd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (fds[0].revents & POLLIN) {
      // One event per wake-up: the socket stays readable while more are queued.
      UdevDevicePtr dev(udev_monitor_receive_device(monitor));
      if (dev && isPlugEvent(dev.get())) noticeAt = Clock::now() + quiet;
      continue;
    }
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
    if (noticeAt && Clock::now() >= *noticeAt) {
      noticeAt.reset();
      onNodesChanged();
    }
  }
}

// "udev" events come after udev's rules have run, so a new node already has its permissions.
UdevMonitorPtr openMonitor(udev* context) {
  UdevMonitorPtr monitor(udev_monitor_new_from_netlink(context, "udev"));
  if (!monitor || udev_monitor_enable_receiving(monitor.get()) < 0) return nullptr;
  return monitor;
}

}  // namespace

// The watch on the loop: the monitor's descriptor, and the quiet time of a burst as a timer that
// each further event starts again.
struct UdevDeviceNotifier::OnLoop {
  UdevPtr udev;
  UdevMonitorPtr monitor;
  std::unique_ptr<FdWatch> watch;
  std::unique_ptr<Timer> quietTimer;
  std::function<void()> onNodesChanged;
};

UdevDeviceNotifier::UdevDeviceNotifier(std::chrono::milliseconds quiet) : quiet_(quiet) {}

UdevDeviceNotifier::UdevDeviceNotifier(FdEventLoop& loop, std::chrono::milliseconds quiet)
    : quiet_(quiet), loop_(&loop) {}

UdevDeviceNotifier::~UdevDeviceNotifier() { stop(); }

void UdevDeviceNotifier::start(std::function<void()> onNodesChanged) {
  stop();
  UdevPtr udev(udev_new());
  if (!udev) return;
  UdevMonitorPtr monitor = openMonitor(udev.get());
  if (!monitor) return;
  if (loop_) {
    auto on = std::make_unique<OnLoop>();
    OnLoop* raw = on.get();
    FdEventLoop& loop = *loop_;
    const int quietMs = static_cast<int>(quiet_.count());
    raw->onNodesChanged = std::move(onNodesChanged);
    // One event per call: the descriptor stays readable while more are queued.
    raw->watch = loop.watch(udev_monitor_get_fd(monitor.get()), EPOLLIN, [raw, &loop, quietMs](uint32_t) {
      UdevDevicePtr dev(udev_monitor_receive_device(raw->monitor.get()));
      if (!dev || !isPlugEvent(dev.get())) return;
      raw->quietTimer = loop.createTimer(quietMs, [raw] {
        raw->quietTimer.reset();
        raw->onNodesChanged();
      });
    });
    if (!raw->watch) return;
    raw->udev = std::move(udev);
    raw->monitor = std::move(monitor);
    onLoop_ = std::move(on);
    return;
  }
  stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopFd_ < 0) return;
  // The thread owns the context and the monitor (a monitor does not keep its context alive).
  thread_ = std::thread([udev = std::move(udev), monitor = std::move(monitor), stopFd = stopFd_, quiet = quiet_,
                         callback = std::move(onNodesChanged)]() mutable {
    watch(monitor.get(), stopFd, quiet, callback);
    monitor.reset();
    udev.reset();
  });
}

void UdevDeviceNotifier::stop() {
  if (onLoop_) {
    onLoop_->watch.reset();
    onLoop_->quietTimer.reset();
    onLoop_->monitor.reset();
    onLoop_.reset();
  }
  if (thread_.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(stopFd_, &one, sizeof one);
    thread_.join();
  }
  if (stopFd_ >= 0) ::close(stopFd_);
  stopFd_ = -1;
}

}  // namespace platform::linux_
