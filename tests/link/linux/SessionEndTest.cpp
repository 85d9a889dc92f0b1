// The end of the session on Linux: termination signals, and logind's shutdown announcement with
// the delay lock, against python-dbusmock's logind on a private bus started by the test.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "LinkRig.h"
#include "platform/fake/FakeEventLoop.h"
#include "platform/linux/LinuxSessionEnd.h"

extern char** environ;

namespace linktest {
namespace {

using Inhibitor = std::tuple<std::string, std::string, std::string, std::string>;  // what, who, why, mode

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Waits (real time) for the watcher thread's announcements and runs them; returns how many.
int RunAnnouncements(platform::fake::FakeEventLoop& loop, int& counter, int timeoutMs = 2000) {
  const int before = counter;
  if (loop.waitForPosted(timeoutMs)) loop.drain();
  return counter - before;
}

// A dbus-daemon of the test's own, with the logind mock on it, reached as the system bus.
class PrivateLogind {
 public:
  PrivateLogind() {
    if (access("/usr/bin/dbus-daemon", X_OK) != 0 || access("/usr/bin/python3", X_OK) != 0) {
      why_ = "dbus-daemon or python3 missing";
      return;
    }
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* daemonArgs[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:tmpdir=/tmp",
                                "--print-address=1", nullptr};
    posix_spawn(&daemon_, "/usr/bin/dbus-daemon", &actions, nullptr, const_cast<char**>(daemonArgs), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[512] = {};
    if (!f || !fgets(line, sizeof line, f)) {
      why_ = "dbus-daemon gave no address";
      if (f) fclose(f);
      return;
    }
    fclose(f);
    address_ = line;
    while (!address_.empty() && (address_.back() == '\n' || address_.back() == '\r')) address_.pop_back();
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);

    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char* mockArgs[] = {"python3", "-m", "dbusmock", "--system", "--template", "logind", nullptr};
    posix_spawn(&mock_, "/usr/bin/python3", &actions, nullptr, const_cast<char**>(mockArgs), environ);
    posix_spawn_file_actions_destroy(&actions);

    if (sd_bus_open_system(&bus_) < 0) {
      why_ = "cannot reach the private bus";
      return;
    }
    if (!WaitFor([this] { return hasLogind(); }, 15000)) why_ = "the logind mock did not come up (python3-dbusmock?)";
  }

  ~PrivateLogind() {
    sd_bus_flush_close_unref(bus_);
    for (pid_t pid : {mock_, daemon_})
      if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/korvel-test-bus", 1);
  }

  // Empty when the mock runs; otherwise why not.
  const std::string& unavailable() const { return why_; }

  std::vector<Inhibitor> inhibitors() {
    std::vector<Inhibitor> list;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(bus_, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                           "ListInhibitors", &error, &reply, "") >= 0 &&
        sd_bus_message_enter_container(reply, 'a', "(ssssuu)") >= 0) {
      const char *what, *who, *why, *mode;
      uint32_t uid, pid;
      while (sd_bus_message_read(reply, "(ssssuu)", &what, &who, &why, &mode, &uid, &pid) > 0)
        list.emplace_back(what, who, why, mode);
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return list;
  }

  void emitPrepareForShutdown(bool starting) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int r = sd_bus_call_method(bus_, "org.freedesktop.login1", "/org/freedesktop/login1",
                                     "org.freedesktop.DBus.Mock", "EmitSignal", &error, nullptr, "sssav",
                                     "org.freedesktop.login1.Manager", "PrepareForShutdown", "b", 1, "b", starting ? 1 : 0);
    EXPECT_GE(r, 0) << (error.message ? error.message : "");
    sd_bus_error_free(&error);
  }

 private:
  bool hasLogind() {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int owned = 0;
    if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", &error, &reply, "s", "org.freedesktop.login1") >= 0)
      sd_bus_message_read(reply, "b", &owned);
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return owned;
  }

  std::string why_;
  std::string address_;
  pid_t daemon_ = -1;
  pid_t mock_ = -1;
  sd_bus* bus_ = nullptr;
};

const Inhibitor kDelayLock{"shutdown", "Korvel", "Сообщение прибору KV о корректном отключении", "delay"};

TEST(LinuxSessionEnd, EachTerminationSignalIsOneAnnouncementOnTheUiThread) {
  platform::fake::FakeEventLoop loop;
  platform::linux_::LinuxSessionEnd sessionEnd(loop);
  int ends = 0;
  const std::thread::id ui = std::this_thread::get_id();
  bool onUiThread = true;
  std::string reason;
  sessionEnd.start([&](const std::string& why) {
    ++ends;
    reason = why;
    onUiThread = onUiThread && std::this_thread::get_id() == ui;
  });
  for (auto [sig, name] : {std::pair{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}}) {
    ASSERT_EQ(raise(sig), 0);  // the process survives: the signal is caught
    EXPECT_EQ(RunAnnouncements(loop, ends), 1) << sig;
    EXPECT_EQ(reason, name);
  }
  EXPECT_TRUE(onUiThread);
  sessionEnd.stop();
  raise(SIGTERM);  // caught still, but nobody is told any more
  loop.waitForPosted(200);
  loop.drain();
  EXPECT_EQ(ends, 3);
}

// The watcher goes while the program ends; the destructors and the C library's exit still run
// after it. A termination signal in that last moment must not kill the process (143 and the like):
// the program ends with its own code.
TEST(LinuxSessionEndDeathTest, ASignalAfterTheWatcherWentLeavesTheExitCodeAlone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    EXPECT_EXIT(
        {
          platform::fake::FakeEventLoop loop;
          {
            platform::linux_::LinuxSessionEnd sessionEnd(loop);
            sessionEnd.start([](const std::string&) {});
          }
          raise(sig);
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << sig;
  }
}

TEST(LinuxSessionEnd, TheDelayLockIsTakenFromLogindAndGivenBack) {
  PrivateLogind logind;
  if (!logind.unavailable().empty()) GTEST_SKIP() << logind.unavailable();
  platform::fake::FakeEventLoop loop;
  platform::linux_::LinuxSessionEnd sessionEnd(loop);
  sessionEnd.start([](const std::string&) {});
  sessionEnd.holdShutdownDelay(true);
  EXPECT_TRUE(WaitFor([&] { return logind.inhibitors() == std::vector<Inhibitor>{kDelayLock}; }));
  EXPECT_TRUE(sessionEnd.holdingShutdownDelay());
  sessionEnd.holdShutdownDelay(true);  // held already: no second lock
  sessionEnd.holdShutdownDelay(false);
  EXPECT_TRUE(WaitFor([&] { return logind.inhibitors().empty(); }));
  EXPECT_FALSE(sessionEnd.holdingShutdownDelay());
}

TEST(LinuxSessionEnd, PrepareForShutdownIsAnnouncedItsCancellationIsNot) {
  PrivateLogind logind;
  if (!logind.unavailable().empty()) GTEST_SKIP() << logind.unavailable();
  platform::fake::FakeEventLoop loop;
  platform::linux_::LinuxSessionEnd sessionEnd(loop);
  int ends = 0;
  sessionEnd.start([&](const std::string&) { ++ends; });
  // The match is in place once the watcher has taken the lock over the same connection.
  sessionEnd.holdShutdownDelay(true);
  ASSERT_TRUE(WaitFor([&] { return !logind.inhibitors().empty(); }));
  logind.emitPrepareForShutdown(false);
  logind.emitPrepareForShutdown(true);
  EXPECT_EQ(RunAnnouncements(loop, ends, 5000), 1);
  loop.waitForPosted(300);
  loop.drain();
  EXPECT_EQ(ends, 1);
}

// The whole path: ticked notice box and a linked device, then SIGTERM: one ShutdownNotice, the
// loop told to end, and the lock given back to logind.
TEST(LinuxSessionEnd, SigtermSendsTheNoticeEndsTheProgramAndReleasesTheLock) {
  PrivateLogind logind;
  if (!logind.unavailable().empty()) GTEST_SKIP() << logind.unavailable();
  LinkRig rig;
  platform::linux_::LinuxSessionEnd sessionEnd(rig.loop);
  rig.useSessionEnd(sessionEnd);
  rig.startLinked();
  rig.form().CheckBox7.userClick();
  ASSERT_TRUE(WaitFor([&] { return logind.inhibitors() == std::vector<Inhibitor>{kDelayLock}; }));

  ASSERT_EQ(raise(SIGTERM), 0);
  ASSERT_TRUE(rig.loop.waitForPosted(2000));
  rig.loop.drain();
  EXPECT_EQ(rig.newFrames(), std::vector<std::string>{"ShutdownNotice"});
  EXPECT_TRUE(rig.loop.quitting());
  EXPECT_TRUE(WaitFor([&] { return logind.inhibitors().empty(); }));
  rig.endProgram();  // the window goes before the session end it listens to
}

}  // namespace
}  // namespace linktest
