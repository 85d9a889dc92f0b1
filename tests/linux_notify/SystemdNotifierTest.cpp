// What the program tells systemd when systemd runs it as a notify service with a watchdog: read
// from a datagram socket of the test's own that $NOTIFY_SOCKET names, as systemd's would be.
#include "platform/linux/SystemdNotifier.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

class NotifySocket {
 public:
  NotifySocket() {
    char dir[] = "/tmp/korvel-notify-XXXXXX";
    if (!mkdtemp(dir)) return;
    dir_ = dir;
    path_ = dir_ + "/notify";
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path_.copy(addr.sun_path, sizeof addr.sun_path - 1);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~NotifySocket() {
    if (fd_ >= 0) close(fd_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  bool ok() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  // Every message that has come, waiting up to `ms` for the first.
  std::vector<std::string> messages(int ms) {
    std::vector<std::string> got;
    pollfd p{fd_, POLLIN, 0};
    while (poll(&p, 1, got.empty() ? ms : 0) > 0) {
      char buf[256];
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.emplace_back(buf, static_cast<size_t>(n));
    }
    return got;
  }

 private:
  std::string dir_, path_;
  int fd_ = -1;
};

struct Environment {
  Environment(const std::string& socket, const char* watchdogUs) {
    setenv("NOTIFY_SOCKET", socket.c_str(), 1);
    if (watchdogUs)
      setenv("WATCHDOG_USEC", watchdogUs, 1);
    else
      unsetenv("WATCHDOG_USEC");
    unsetenv("WATCHDOG_PID");
  }
  ~Environment() {
    unsetenv("NOTIFY_SOCKET");
    unsetenv("WATCHDOG_USEC");
  }
};

TEST(SystemdNotifier, ReadyAliveAtTheWatchdogsPaceAndStopping) {
  NotifySocket socket;
  ASSERT_TRUE(socket.ok());
  Environment env(socket.path(), "400000");  // WatchdogSec=400ms: a report at least every 100 ms
  platform::linux_::SystemdNotifier systemd;
  systemd.ready();
  EXPECT_EQ(socket.messages(1000), std::vector<std::string>{"READY=1"});

  systemd.alive();
  systemd.alive();  // right after: systemd needs no second report yet
  EXPECT_EQ(socket.messages(1000), std::vector<std::string>{"WATCHDOG=1"});
  std::this_thread::sleep_for(std::chrono::milliseconds(120));  // past a quarter of the watchdog's time
  systemd.alive();
  EXPECT_EQ(socket.messages(1000), std::vector<std::string>{"WATCHDOG=1"});

  systemd.stopping();
  EXPECT_EQ(socket.messages(1000), std::vector<std::string>{"STOPPING=1"});
}

TEST(SystemdNotifier, WithoutAWatchdogTheTicksSayNothing) {
  NotifySocket socket;
  ASSERT_TRUE(socket.ok());
  Environment env(socket.path(), nullptr);
  platform::linux_::SystemdNotifier systemd;
  systemd.alive();
  systemd.ready();
  EXPECT_EQ(socket.messages(1000), std::vector<std::string>{"READY=1"});
}

}  // namespace
