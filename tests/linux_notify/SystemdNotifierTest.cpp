// What the program tells systemd when systemd runs it as a notify service with a watchdog: read
// from a datagram socket of the test's own that $NOTIFY_SOCKET names, as systemd's would be, in
// both of the forms systemd hands out (a path, and a name in the abstract namespace).
#include "platform/linux/SystemdNotifier.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Messages = std::vector<std::string>;

class NotifySocket {
 public:
  enum class Form { Path, Abstract };
  explicit NotifySocket(Form form) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    socklen_t length = sizeof addr;
    if (form == Form::Path) {
      char dir[] = "/tmp/korvel-notify-XXXXXX";
      if (!mkdtemp(dir)) return;
      dir_ = dir;
      address_ = dir_ + "/notify";
      address_.copy(addr.sun_path, sizeof addr.sun_path - 1);
    } else {
      static int count = 0;
      address_ = "@korvel-notify-test-" + std::to_string(getpid()) + "-" + std::to_string(++count);
      address_.copy(addr.sun_path, sizeof addr.sun_path - 1);
      addr.sun_path[0] = '\0';
      length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address_.size());
    }
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), length) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~NotifySocket() {
    if (fd_ >= 0) close(fd_);
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  bool ok() const { return fd_ >= 0; }
  const std::string& address() const { return address_; }
  // Every message that has come, waiting up to `ms` for the first.
  Messages messages(int ms) {
    Messages got;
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
  std::string dir_, address_;
  int fd_ = -1;
};

// The service's environment for one test; every variable the notifier reads is set or unset.
struct Environment {
  Environment(const char* socket, const char* watchdogUs, const char* watchdogPid = nullptr) {
    set("NOTIFY_SOCKET", socket);
    set("WATCHDOG_USEC", watchdogUs);
    set("WATCHDOG_PID", watchdogPid);
  }
  ~Environment() {
    unsetenv("NOTIFY_SOCKET");
    unsetenv("WATCHDOG_USEC");
    unsetenv("WATCHDOG_PID");
  }
  static void set(const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
};

class SystemdNotifierIn : public testing::TestWithParam<NotifySocket::Form> {};

TEST_P(SystemdNotifierIn, ReadyAliveAtTheWatchdogsPaceAndStopping) {
  NotifySocket socket(GetParam());
  ASSERT_TRUE(socket.ok());
  Environment env(socket.address().c_str(), "400000");  // WatchdogSec=400ms: a report at least every 100 ms
  platform::linux_::SystemdNotifier systemd;
  systemd.ready();
  EXPECT_EQ(socket.messages(1000), Messages{"READY=1"});

  systemd.alive();
  systemd.alive();  // right after: systemd needs no second report yet
  EXPECT_EQ(socket.messages(1000), Messages{"WATCHDOG=1"});
  std::this_thread::sleep_for(std::chrono::milliseconds(120));  // past a quarter of the watchdog's time
  systemd.alive();
  EXPECT_EQ(socket.messages(1000), Messages{"WATCHDOG=1"});

  systemd.stopping();
  EXPECT_EQ(socket.messages(1000), Messages{"STOPPING=1"});
}

TEST_P(SystemdNotifierIn, WithoutAWatchdogTheTicksSayNothing) {
  NotifySocket socket(GetParam());
  ASSERT_TRUE(socket.ok());
  Environment env(socket.address().c_str(), nullptr);
  platform::linux_::SystemdNotifier systemd;
  systemd.alive();
  systemd.ready();
  EXPECT_EQ(socket.messages(1000), Messages{"READY=1"});
}

INSTANTIATE_TEST_SUITE_P(Socket, SystemdNotifierIn,
                         testing::Values(NotifySocket::Form::Path, NotifySocket::Form::Abstract),
                         [](const testing::TestParamInfo<NotifySocket::Form>& p) { return p.param == NotifySocket::Form::Path ? "Path" : "Abstract"; });

// A watchdog meant for another process (the variables came down from a watched parent) is not ours
// to feed; one that names this process is.
TEST(SystemdNotifier, FeedsOnlyAWatchdogOfItsOwnProcess) {
  NotifySocket socket(NotifySocket::Form::Path);
  ASSERT_TRUE(socket.ok());
  const std::string ours = std::to_string(getpid()), other = std::to_string(getpid() + 1);
  {
    Environment env(socket.address().c_str(), "400000", other.c_str());
    platform::linux_::SystemdNotifier systemd;
    systemd.alive();
    systemd.stopping();
    EXPECT_EQ(socket.messages(1000), Messages{"STOPPING=1"});
  }
  {
    Environment env(socket.address().c_str(), "400000", ours.c_str());
    platform::linux_::SystemdNotifier systemd;
    systemd.alive();
    EXPECT_EQ(socket.messages(1000), Messages{"WATCHDOG=1"});
  }
}

// Outside a notify service nothing is sent, and nothing fails: not with the variable unset, not
// with one that names no socket that listens or none at all.
TEST(SystemdNotifier, WithoutANotifySocketSaysNothing) {
  NotifySocket socket(NotifySocket::Form::Path);
  ASSERT_TRUE(socket.ok());
  const std::string gone = socket.address() + "-gone";
  const std::string tooLong = "/" + std::string(200, 'x');
  for (const char* address : {static_cast<const char*>(nullptr), "", "relative/notify", gone.c_str(), tooLong.c_str()}) {
    SCOPED_TRACE(address ? address : "(unset)");
    Environment env(address, "400000");
    platform::linux_::SystemdNotifier systemd;
    systemd.ready();
    systemd.alive();
    systemd.stopping();
  }
  EXPECT_EQ(socket.messages(50), Messages{});
}

TEST(SystemdNotifier, WatchdogTimeFromTheEnvironment) {
  struct Case {
    const char* usec;
    const char* pid;
    uint64_t want;
  };
  const Case cases[] = {
      {"30000000", nullptr, 30'000'000},  // WatchdogSec=30
      {"30000000", "42", 30'000'000},     // ours
      {"30000000", "43", 0},              // another process's
      {"30000000", "", 0},                // a pid that is none
      {"30000000", "42x", 0},
      {nullptr, nullptr, 0},
      {nullptr, "42", 0},
      {"0", nullptr, 0},  // WatchdogSec=0: off
      {"", nullptr, 0},
      {"-5", nullptr, 0},
      {" 5", nullptr, 0},
      {"5s", nullptr, 0},
      {"99999999999999999999999", nullptr, 0},  // past 64 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.usec ? c.usec : "(unset)") + " / " + (c.pid ? c.pid : "(unset)"));
    EXPECT_EQ(platform::linux_::watchdogUsFor(c.usec, c.pid, 42), c.want);
  }
}

}  // namespace
