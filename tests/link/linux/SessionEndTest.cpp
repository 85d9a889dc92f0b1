// The end of the session on Linux: termination signals, and logind's shutdown announcement with
// the delay lock, against python-dbusmock's logind on a private bus started by the test. All of it
// is served by the UI thread's loop, and behaves the same on both loops the program runs on (Qt's
// for the window, its own epoll loop without one).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "../../eventloop/LoopKinds.h"
#include "LinkRig.h"
#include "platform/fake/FakeEventLoop.h"
#include "platform/linux/LinuxSessionEnd.h"

extern char** environ;

namespace linktest {
namespace {

using Inhibitor = std::tuple<std::string, std::string, std::string, std::string>;  // what, who, why, mode

// Serves `loop` in short steps until `done` holds (real time, up to `timeoutMs`).
bool SpinUntil(platform::EventLoop& loop, const std::function<bool()>& done, int timeoutMs = 5000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    loop.processEventsFor(10);
  }
  return true;
}

// The rig's virtual-time loop, with the descriptors watched on it served by poll() when the test
// asks: the whole program's path on virtual time, the session's end on real descriptors.
class PolledFakeLoop : public platform::linux_::FdEventLoop {
 public:
  explicit PolledFakeLoop(platform::fake::FakeEventLoop& fake) : fake_(fake) {}
  void post(std::function<void()> work) override { fake_.post(std::move(work)); }
  std::unique_ptr<platform::Timer> createTimer(int ms, std::function<void()> onTick) override {
    return fake_.createTimer(ms, std::move(onTick));
  }
  void processPendingEvents() override { fake_.processPendingEvents(); }
  void processEventsFor(int ms) override { fake_.processEventsFor(ms); }
  int64_t nowMs() const override { return fake_.nowMs(); }
  void quit() override { fake_.quit(); }
  bool quitting() const override { return fake_.quitting(); }

  std::unique_ptr<platform::linux_::FdWatch> watch(int fd, uint32_t events,
                                                   std::function<void(uint32_t)> onReady) override {
    auto w = std::make_unique<Watch>(*this);
    w->fd = fd;
    w->events = events;
    w->onReady = std::move(onReady);
    watches_.push_back(w.get());
    return w;
  }
  bool rewatch(platform::linux_::FdWatch& w, uint32_t events) override {
    static_cast<Watch&>(w).events = events;
    return true;
  }

  // Waits up to `ms` of real time for a watched descriptor, serves the ready ones, then runs what
  // they posted.
  void serve(int ms) {
    std::vector<pollfd> fds;
    std::vector<Watch*> which = watches_;
    for (Watch* w : which) fds.push_back({w->fd, static_cast<short>(w->events), 0});
    if (poll(fds.data(), fds.size(), ms) > 0)
      for (size_t i = 0; i < fds.size(); ++i)
        if (fds[i].revents && std::find(watches_.begin(), watches_.end(), which[i]) != watches_.end())
          which[i]->onReady(static_cast<uint32_t>(fds[i].revents));
    fake_.drain();
  }

 private:
  struct Watch : platform::linux_::FdWatch {
    explicit Watch(PolledFakeLoop& l) : loop(l) {}
    ~Watch() override { std::erase(loop.watches_, this); }
    PolledFakeLoop& loop;
    int fd = -1;
    uint32_t events = 0;
    std::function<void(uint32_t)> onReady;
  };
  platform::fake::FakeEventLoop& fake_;
  std::vector<Watch*> watches_;
};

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
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15); !hasLogind();
         std::this_thread::sleep_for(std::chrono::milliseconds(20)))
      if (std::chrono::steady_clock::now() > until) {
        why_ = "the logind mock did not come up (python3-dbusmock?)";
        return;
      }
  }

  ~PrivateLogind() {
    stop();
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/korvel-test-bus", 1);
  }

  // Ends the mock and the bus daemon: the system bus goes away.
  void stop() {
    bus_ = sd_bus_flush_close_unref(bus_);
    for (pid_t* pid : {&mock_, &daemon_})
      if (*pid > 0) {
        kill(*pid, SIGTERM);
        waitpid(*pid, nullptr, 0);
        *pid = -1;
      }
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

  // How many times logind was called with `method`, as the mock recorded it.
  int calls(const char* method) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int n = 0;
    if (sd_bus_call_method(bus_, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.DBus.Mock",
                           "GetMethodCalls", &error, &reply, "s", method) >= 0 &&
        sd_bus_message_enter_container(reply, 'a', "(tav)") >= 0)
      while (sd_bus_message_skip(reply, "(tav)") > 0) ++n;
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return n;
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

// The same cases on both loops the program runs on.
template <typename Kind>
class SessionEndOnLoop : public ::testing::Test {
 protected:
  Kind kind;
  platform::linux_::FdEventLoop& loop() { return kind.loop; }
  bool spinUntil(const std::function<bool()>& done, int timeoutMs = 5000) { return SpinUntil(kind.loop, done, timeoutMs); }
};

using Loops = ::testing::Types<loop_test::QtKind, loop_test::EpollKind>;
TYPED_TEST_SUITE(SessionEndOnLoop, Loops, loop_test::KindNames);

TYPED_TEST(SessionEndOnLoop, EachTerminationSignalIsOneAnnouncementOnTheUiThread) {
  platform::linux_::LinuxSessionEnd sessionEnd(this->loop());
  int ends = 0;
  const std::thread::id ui = std::this_thread::get_id();
  bool onUiThread = true;
  std::string reason;
  sessionEnd.start([&](const platform::EndNotice& notice) {
    ++ends;
    reason = notice.reason;
    onUiThread = onUiThread && std::this_thread::get_id() == ui;
  });
  for (auto [sig, name] : {std::pair{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}}) {
    const int before = ends;
    ASSERT_EQ(raise(sig), 0);  // the process survives: the signal is caught
    EXPECT_TRUE(this->spinUntil([&] { return ends > before; })) << sig;
    this->loop().processEventsFor(20);
    EXPECT_EQ(ends, before + 1) << sig;
    EXPECT_EQ(reason, name);
  }
  EXPECT_TRUE(onUiThread);
  EXPECT_FALSE(sessionEnd.busOpen()) << "signals need no bus";
  sessionEnd.stop();
  raise(SIGTERM);  // caught still, but nobody is told any more
  this->loop().processEventsFor(100);
  EXPECT_EQ(ends, 3);
}

// A modal box (the countdown, a question) spins a loop of its own inside a handler: a signal that
// comes meanwhile is announced there, not after the box has closed.
TYPED_TEST(SessionEndOnLoop, ASignalIsServedWhileTheUiThreadWaitsInANestedLoop) {
  platform::linux_::LinuxSessionEnd sessionEnd(this->loop());
  bool inBox = false;
  bool announcedInBox = false;
  sessionEnd.start([&](const platform::EndNotice&) { announcedInBox = inBox; });
  bool boxDone = false;
  this->loop().post([&] {
    inBox = true;
    raise(SIGTERM);
    this->spinUntil([&] { return announcedInBox; });
    inBox = false;
    boxDone = true;
  });
  ASSERT_TRUE(this->spinUntil([&] { return boxDone; }, 10000));
  EXPECT_TRUE(announcedInBox);
}

TYPED_TEST(SessionEndOnLoop, TheBusIsConnectedOnlyOnceTheDelayLockIsWanted) {
  PrivateLogind logind;
  if (!logind.unavailable().empty()) GTEST_SKIP() << logind.unavailable();
  platform::linux_::LinuxSessionEnd sessionEnd(this->loop());
  sessionEnd.start([](const platform::EndNotice&) {});
  sessionEnd.holdShutdownDelay(false);  // the default setting: no notice box
  this->loop().processEventsFor(50);
  EXPECT_FALSE(sessionEnd.busOpen());
  EXPECT_EQ(logind.calls("Inhibit"), 0);
}

TYPED_TEST(SessionEndOnLoop, TheDelayLockIsTakenFromLogindAndGivenBack) {
  PrivateLogind logind;
  if (!logind.unavailable().empty()) GTEST_SKIP() << logind.unavailable();
  platform::linux_::LinuxSessionEnd sessionEnd(this->loop());
  sessionEnd.start([](const platform::EndNotice&) {});
  sessionEnd.holdShutdownDelay(true);
  EXPECT_FALSE(sessionEnd.holdingShutdownDelay()) << "the call does not wait for logind";
  EXPECT_TRUE(this->spinUntil([&] { return sessionEnd.holdingShutdownDelay(); }));
  EXPECT_EQ(logind.inhibitors(), std::vector<Inhibitor>{kDelayLock});
  sessionEnd.holdShutdownDelay(true);  // held already: no second lock
  this->loop().processEventsFor(50);
  sessionEnd.holdShutdownDelay(false);
  EXPECT_FALSE(sessionEnd.holdingShutdownDelay());
  EXPECT_TRUE(this->spinUntil([&] { return logind.inhibitors().empty(); }));
  EXPECT_EQ(logind.calls("Inhibit"), 1);
  EXPECT_TRUE(sessionEnd.busOpen()) << "the connection stays for the next time";
  sessionEnd.holdShutdownDelay(true);  // wanted anew: asked for anew
  EXPECT_TRUE(this->spinUntil([&] { return logind.inhibitors() == std::vector<Inhibitor>{kDelayLock}; }));
}

// The box is ticked and unticked before logind has answered: the lock that comes is not kept.
TYPED_TEST(SessionEndOnLoop, ALockThatArrivesAfterItWasGivenBackIsClosedAtOnce) {
  PrivateLogind logind;
  if (!logind.unavailable().empty()) GTEST_SKIP() << logind.unavailable();
  platform::linux_::LinuxSessionEnd sessionEnd(this->loop());
  sessionEnd.start([](const platform::EndNotice&) {});
  sessionEnd.holdShutdownDelay(true);
  sessionEnd.holdShutdownDelay(false);
  EXPECT_TRUE(this->spinUntil([&] { return logind.calls("Inhibit") == 1 && logind.inhibitors().empty(); }));
  this->loop().processEventsFor(200);
  EXPECT_TRUE(logind.inhibitors().empty());
  EXPECT_FALSE(sessionEnd.holdingShutdownDelay());
}

TYPED_TEST(SessionEndOnLoop, PrepareForShutdownIsAnnouncedItsCancellationIsNot) {
  PrivateLogind logind;
  if (!logind.unavailable().empty()) GTEST_SKIP() << logind.unavailable();
  platform::linux_::LinuxSessionEnd sessionEnd(this->loop());
  int ends = 0;
  std::string reason;
  sessionEnd.start([&](const platform::EndNotice& notice) {
    ++ends;
    reason = notice.reason;
  });
  // The bus, and the watch on the announcement with it, comes with the wish for the lock; the
  // match is in place once the lock, asked for after it on the same connection, has come.
  sessionEnd.holdShutdownDelay(true);
  ASSERT_TRUE(this->spinUntil([&] { return sessionEnd.holdingShutdownDelay(); }));
  logind.emitPrepareForShutdown(false);
  logind.emitPrepareForShutdown(true);
  EXPECT_TRUE(this->spinUntil([&] { return ends > 0; }));
  this->loop().processEventsFor(300);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(reason, "PrepareForShutdown");
}

TYPED_TEST(SessionEndOnLoop, ABusThatGoesAwayGivesUpTheLockAndLeavesTheSignalsWorking) {
  PrivateLogind logind;
  if (!logind.unavailable().empty()) GTEST_SKIP() << logind.unavailable();
  platform::linux_::LinuxSessionEnd sessionEnd(this->loop());
  std::string reason;
  sessionEnd.start([&](const platform::EndNotice& notice) { reason = notice.reason; });
  sessionEnd.holdShutdownDelay(true);
  ASSERT_TRUE(this->spinUntil([&] { return sessionEnd.holdingShutdownDelay(); }));
  logind.stop();
  EXPECT_TRUE(this->spinUntil([&] { return !sessionEnd.busOpen(); }));
  EXPECT_FALSE(sessionEnd.holdingShutdownDelay());
  ASSERT_EQ(raise(SIGHUP), 0);
  EXPECT_TRUE(this->spinUntil([&] { return reason == "SIGHUP"; }));
}

// The watch goes while the program ends; the destructors and the C library's exit still run after
// it. A termination signal in that last moment must not kill the process (143 and the like): the
// program ends with its own code.
TEST(LinuxSessionEndDeathTest, ASignalAfterTheWatcherWentLeavesTheExitCodeAlone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    EXPECT_EXIT(
        {
          platform::linux_::EpollEventLoop loop;
          {
            platform::linux_::LinuxSessionEnd sessionEnd(loop);
            sessionEnd.start([](const platform::EndNotice&) {});
          }
          raise(sig);
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << sig;
  }
}

// The whole path: ticked notice box and a linked device, then SIGTERM: one ShutdownNotice, the
// loop told to end, and the lock given back to logind.
TEST(LinuxSessionEnd, SigtermSendsTheNoticeEndsTheProgramAndReleasesTheLock) {
  PrivateLogind logind;
  if (!logind.unavailable().empty()) GTEST_SKIP() << logind.unavailable();
  LinkRig rig;
  PolledFakeLoop polled(rig.loop);
  auto serveUntil = [&](const std::function<bool()>& done) {
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5); !done();) {
      if (std::chrono::steady_clock::now() > until) return false;
      polled.serve(10);
    }
    return true;
  };
  platform::linux_::LinuxSessionEnd sessionEnd(polled);
  rig.useSessionEnd(sessionEnd);
  rig.startLinked();
  rig.form().CheckBox7.userClick();
  ASSERT_TRUE(serveUntil([&] { return logind.inhibitors() == std::vector<Inhibitor>{kDelayLock}; }));

  ASSERT_EQ(raise(SIGTERM), 0);
  ASSERT_TRUE(serveUntil([&] { return rig.loop.quitting(); }));
  EXPECT_EQ(rig.newFrames(), std::vector<std::string>{"ShutdownNotice"});
  EXPECT_TRUE(serveUntil([&] { return logind.inhibitors().empty(); }));
  rig.endProgram();  // the window goes before the session end it listens to
}

}  // namespace
}  // namespace linktest
