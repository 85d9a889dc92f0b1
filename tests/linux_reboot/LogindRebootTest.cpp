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
#include <mutex>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Diagnostics.h"
#include "platform/linux/EpollEventLoop.h"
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

  // The mock's Reboot raises `exception` (Python) instead of answering.
  bool rebootRaises(const std::string& exception) {
    return callMock("AddMethod", "sssss", "org.freedesktop.login1.Manager", "Reboot", "b", "",
                    ("raise " + exception).c_str());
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

// The warnings the platform layer gives while a test runs.
class Warnings {
 public:
  Warnings() {
    platform::setWarningSink([this](const std::string& text) {
      std::lock_guard lock(m_);
      lines_.push_back(text);
    });
  }
  ~Warnings() { platform::setWarningSink({}); }
  std::vector<std::string> lines() {
    std::lock_guard lock(m_);
    return lines_;
  }

 private:
  std::mutex m_;
  std::vector<std::string> lines_;
};

// Serves the loop until the answer has come (up to `ms`).
bool answerArrives(platform::linux_::EpollEventLoop& loop, const std::optional<bool>& answer, int ms) {
  for (const int64_t until = loop.nowMs() + ms; !answer && loop.nowMs() < until;) loop.processEventsFor(10);
  return answer.has_value();
}

TEST_F(PrivateBus, RebootIsAskedOfLogindNotInteractively) {
  startLogind();
  platform::linux_::EpollEventLoop loop;
  platform::linux_::LogindReboot reboot(loop);
  EXPECT_TRUE(reboot.reboot());
  EXPECT_NE(mockLog().find("Reboot False"), std::string::npos) << mockLog();
}

TEST_F(PrivateBus, RefusalIsFalse) {
  startLogind();
  ASSERT_TRUE(rebootRaises("dbus.exceptions.DBusException('Interactive authentication required.', "
                           "name='org.freedesktop.DBus.Error.InteractiveAuthorizationRequired')"));
  platform::linux_::EpollEventLoop loop;
  platform::linux_::LogindReboot reboot(loop);
  EXPECT_FALSE(reboot.reboot());
  EXPECT_NE(mockLog().find("Reboot False"), std::string::npos) << mockLog();
}

// polkit's refusal, as logind passes it on, reaches the UI thread as a refused request and the log
// with logind's own error name and text.
TEST_F(PrivateBus, ARefusalIsAnsweredOnTheLoopAndSaidWithLogindsErrorNameAndText) {
  startLogind();
  ASSERT_TRUE(rebootRaises("dbus.exceptions.DBusException('Access denied', "
                           "name='org.freedesktop.DBus.Error.AccessDenied')"));
  Warnings warnings;
  platform::linux_::EpollEventLoop loop;
  platform::linux_::LogindReboot reboot(loop);
  std::optional<bool> answer;
  reboot.requestReboot([&](bool accepted) { answer = accepted; });
  ASSERT_TRUE(answerArrives(loop, answer, 10000));
  EXPECT_EQ(answer, false);
  EXPECT_EQ(warnings.lines(),
            std::vector<std::string>{"logind refused the reboot: org.freedesktop.DBus.Error.AccessDenied: Access denied"});
}

TEST_F(PrivateBus, AnAcceptedRequestIsAnsweredOnTheLoop) {
  startLogind();
  platform::linux_::EpollEventLoop loop;
  platform::linux_::LogindReboot reboot(loop);
  std::optional<bool> answer;
  reboot.requestReboot([&](bool accepted) { answer = accepted; });
  ASSERT_TRUE(answerArrives(loop, answer, 10000));
  EXPECT_EQ(answer, true);
}

// The power-off goes the same way, with logind's PowerOff, not interactive either.
TEST_F(PrivateBus, PowerOffIsAskedOfLogindAndAnsweredOnTheLoop) {
  startLogind();
  platform::linux_::EpollEventLoop loop;
  platform::linux_::LogindPowerOff powerOff(loop);
  std::optional<bool> answer;
  powerOff.requestPowerOff([&](bool accepted) { answer = accepted; });
  ASSERT_TRUE(answerArrives(loop, answer, 10000));
  EXPECT_EQ(answer, true);
  EXPECT_NE(mockLog().find("PowerOff False"), std::string::npos) << mockLog();
  EXPECT_EQ(mockLog().find("Reboot"), std::string::npos) << mockLog();
}

// A logind that takes its time holds up neither the caller nor the program's end; past the answer
// time the request counts as refused, and the log says so.
TEST_F(PrivateBus, ALogindThatDoesNotAnswerHoldsNothingUp) {
  startLogind();
  ASSERT_TRUE(callMock("AddMethod", "sssss", "org.freedesktop.login1.Manager", "Reboot", "b", "",
                       "__import__('time').sleep(30)"));
  Warnings warnings;
  platform::linux_::EpollEventLoop loop;
  std::optional<bool> answer;
  {
    platform::linux_::LogindReboot reboot(loop, std::chrono::milliseconds(600));
    reboot.requestReboot([&](bool accepted) { answer = accepted; });
    EXPECT_FALSE(answer.has_value());
    ASSERT_TRUE(answerArrives(loop, answer, 10000));
    EXPECT_EQ(answer, false);
    ASSERT_EQ(warnings.lines().size(), 1u);
    EXPECT_EQ(warnings.lines()[0], "logind did not answer the reboot request within 600 ms");

    answer.reset();
    reboot.requestReboot([&](bool accepted) { answer = accepted; });
  }  // the program ends while the second request waits
  loop.processEventsFor(50);
  EXPECT_NE(answer, true);
  EXPECT_EQ(warnings.lines().size(), 1u);
}

TEST_F(PrivateBus, NoLogindOnTheBusIsFalse) {
  platform::linux_::EpollEventLoop loop;
  platform::linux_::LogindReboot reboot(loop);
  EXPECT_FALSE(reboot.reboot());
}

TEST(LogindReboot, NoSystemBusIsFalse) {
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/korvel-test-bus", 1);
  platform::linux_::EpollEventLoop loop;
  platform::linux_::LogindReboot reboot(loop);
  EXPECT_FALSE(reboot.reboot());
}

}  // namespace
