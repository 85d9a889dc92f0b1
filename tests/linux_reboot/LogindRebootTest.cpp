// The reboot request against python-dbusmock's logind on a private bus that each test starts.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/LogindReboot.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// A child process with its standard output on `stdoutFd`, ended with SIGTERM.
class Child {
 public:
  Child(std::vector<std::string> argv, int stdoutFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// A private message bus; the program's system bus while the test runs.
class PrivateBus : public testing::Test {
 protected:
  void SetUp() override {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    bus_ = std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address"}, out[1]);
    close(out[1]);
    ASSERT_TRUE(bus_->started());
    address_ = readLine(out[0]);
    close(out[0]);
    ASSERT_FALSE(address_.empty()) << "dbus-daemon gave no address";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }

  // Starts the mock logind on the private bus and waits until it owns its name.
  void startLogind() {
    log_ = std::filesystem::temp_directory_path() / ("korvel-logind-" + std::to_string(getpid()) + ".log");
    FILE* file = std::fopen(log_.c_str(), "w");
    ASSERT_NE(file, nullptr);
    setenv("PYTHONUNBUFFERED", "1", 1);
    mock_ = std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "logind"},
        fileno(file));
    std::fclose(file);
    ASSERT_TRUE(mock_->started());
    for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(50ms))
      if (logindOnBus()) return;
    FAIL() << "the mock logind did not come up";
  }

  void TearDown() override {
    mock_.reset();
    bus_.reset();
    if (!log_.empty()) std::filesystem::remove(log_);
  }

  // The mock's log: one line per call with its arguments.
  std::string mockLog() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Calls a method of the mock's control interface on the logind object.
  bool callMock(const char* method, const char* types, const char* a, const char* b, const char* c, const char* d,
                const char* e) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int r = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                                     "org.freedesktop.DBus.Mock", method, &error, nullptr, types, a, b, c, d, e);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return r >= 0;
  }

  std::string address_;

 private:
  static std::string readLine(int fd) {
    std::string line;
    char ch;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 10000) > 0 && read(fd, &ch, 1) == 1 && ch != '\n') line += ch;
    return line;
  }

  static bool logindOnBus() {
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) return false;
    sd_bus_message* reply = nullptr;
    int owned = 0;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", nullptr, &reply, "s", "org.freedesktop.login1") >= 0)
      sd_bus_message_read(reply, "b", &owned);
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    return owned != 0;
  }

  std::unique_ptr<Child> bus_;
  std::unique_ptr<Child> mock_;
  std::filesystem::path log_;
};

TEST_F(PrivateBus, RebootIsAskedOfLogindNotInteractively) {
  startLogind();
  platform::linux_::LogindReboot reboot;
  EXPECT_TRUE(reboot.reboot());
  EXPECT_NE(mockLog().find("Reboot False"), std::string::npos) << mockLog();
}

TEST_F(PrivateBus, RefusalIsFalse) {
  startLogind();
  ASSERT_TRUE(callMock("AddMethod", "sssss", "org.freedesktop.login1.Manager", "Reboot", "b", "",
                       "raise dbus.exceptions.DBusException('Interactive authentication required.', "
                       "name='org.freedesktop.DBus.Error.InteractiveAuthorizationRequired')"));
  platform::linux_::LogindReboot reboot;
  EXPECT_FALSE(reboot.reboot());
  EXPECT_NE(mockLog().find("Reboot False"), std::string::npos) << mockLog();
}

TEST_F(PrivateBus, NoLogindOnTheBusIsFalse) {
  platform::linux_::LogindReboot reboot;
  EXPECT_FALSE(reboot.reboot());
}

TEST(LogindReboot, NoSystemBusIsFalse) {
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/korvel-test-bus", 1);
  platform::linux_::LogindReboot reboot;
  EXPECT_FALSE(reboot.reboot());
}

}  // namespace
