#include "platform/linux/LinuxSessionEnd.h"

#include "platform/Diagnostics.h"
#include "platform/linux/EndSignals.h"
#include "platform/linux/SdBusTimeout.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>

namespace platform::linux_ {

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";
constexpr const char* kInhibitWho = "Korvel";
constexpr const char* kInhibitWhy = "Сообщение прибору KV о корректном отключении";

// The write end of the signal pipe; -1 while no watcher listens.
std::atomic<int> g_signalPipe{-1};

void onSignal(int signal) {
  const int saved = errno;
  const int fd = g_signalPipe.load();
  if (fd >= 0) {
    const char byte = static_cast<char>(signal);
    (void)!write(fd, &byte, 1);  // a full pipe already holds an announcement
  }
  errno = saved;
}

bool makePipe(int fds[2]) { return pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0; }

void drain(int fd) {
  char buf[64];
  while (read(fd, buf, sizeof buf) > 0) {
  }
}

const char* signalName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
  }
  return "signal";
}

}  // namespace

// Everything the watcher thread owns. The UI thread only writes to the control pipe and reads
// the callback; the bus is touched by the watcher thread alone.
struct LinuxSessionEnd::Watcher {
  EventLoop& loop;
  const std::atomic<bool>& wantHold;
  std::atomic<bool>& holding;
  // The callback, read on the UI thread by each posted announcement; cleared by stop().
  std::shared_ptr<EndHandler> onEnd;
  int signalPipe[2] = {-1, -1};
  int controlPipe[2] = {-1, -1};
  std::atomic<bool> quit{false};
  sd_bus* bus = nullptr;
  sd_bus_slot* match = nullptr;
  int inhibitor = -1;
  std::thread thread;

  Watcher(EventLoop& l, const std::atomic<bool>& want, std::atomic<bool>& h) : loop(l), wantHold(want), holding(h) {}

  void announce(std::string reason) {
    loop.post([cb = onEnd, reason = std::move(reason)] {
      if (*cb) (*cb)(reason);
    });
  }

  void wake() {
    const char byte = 1;
    (void)!write(controlPipe[1], &byte, 1);
  }

  static int onPrepareForShutdown(sd_bus_message* m, void* self, sd_bus_error*) {
    int starting = 0;
    // True announces the shutdown; false says a delayed one was called off, which changes nothing.
    if (sd_bus_message_read(m, "b", &starting) >= 0 && starting) static_cast<Watcher*>(self)->announce("PrepareForShutdown");
    return 0;
  }

  void openBus() {
    if (sd_bus_open_system(&bus) < 0) {
      bus = nullptr;
      platform::warn("no system bus; the shutdown will not wait for the device's notice");
      return;
    }
    if (sd_bus_match_signal(bus, &match, kLogind, kLogindPath, kLogindManager, "PrepareForShutdown",
                            &Watcher::onPrepareForShutdown, this) < 0)
      platform::warn("cannot watch logind's shutdown announcement");
  }

  void takeInhibitor() {
    if (!bus || inhibitor >= 0) return;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int fd = -1;
    if (sd_bus_call_method(bus, kLogind, kLogindPath, kLogindManager, "Inhibit", &error, &reply, "ssss", "shutdown",
                           kInhibitWho, kInhibitWhy, "delay") >= 0 &&
        sd_bus_message_read(reply, "h", &fd) >= 0) {
      // The reply owns its descriptor; the lock lasts as long as our copy is open.
      inhibitor = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    } else {
      platform::warn(std::string("logind refused the shutdown delay lock: ") + (error.message ? error.message : "no answer"));
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    holding = inhibitor >= 0;
  }

  void releaseInhibitor() {
    if (inhibitor >= 0) close(inhibitor);
    inhibitor = -1;
    holding = false;
  }

  void run() {
    openBus();
    bool served = false;  // the request last acted on: a refused lock is not asked for again
    while (!quit) {
      if (wantHold != served) {
        served = wantHold;
        if (served)
          takeInhibitor();
        else
          releaseInhibitor();
      }
      if (bus) {
        int r;
        while ((r = sd_bus_process(bus, nullptr)) > 0) {
        }
        if (r < 0) {  // the bus went away: signals still work
          releaseInhibitor();
          match = sd_bus_slot_unref(match);
          bus = sd_bus_flush_close_unref(bus);
        }
      }
      pollfd fds[3] = {{signalPipe[0], POLLIN, 0}, {controlPipe[0], POLLIN, 0}, {-1, 0, 0}};
      nfds_t n = 2;
      if (bus) {
        fds[2] = {sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0};
        n = 3;
      }
      if (poll(fds, n, sdBusPollTimeoutMs(bus)) < 0 && errno != EINTR) break;
      if (fds[0].revents & POLLIN) {
        // Each byte is one signal's number; the first names the announcement, and the program
        // ignores the ones that follow on its way out.
        // All of them are read before the announcement goes out, so that a signal that comes
        // after it is left for the next round.
        char bytes[64];
        const ssize_t got = read(signalPipe[0], bytes, sizeof bytes);
        if (got > 0) announce(signalName(bytes[0]));
      }
      if (fds[1].revents & POLLIN) drain(controlPipe[0]);
    }
    releaseInhibitor();
    match = sd_bus_slot_unref(match);
    bus = sd_bus_flush_close_unref(bus);
  }
};

LinuxSessionEnd::LinuxSessionEnd(EventLoop& loop) : loop_(loop) {}

LinuxSessionEnd::~LinuxSessionEnd() {
  stop();
  if (!watcher_) return;
  Watcher& w = *watcher_;
  g_signalPipe = -1;
  // The watcher goes as the program ends. A signal that comes from now on finds the program on its
  // way out already: ignored, it cannot turn the end into a kill (exit code 143 and the like).
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int signal : kEndSignals) sigaction(signal, &ignore, nullptr);
  w.quit = true;
  w.wake();
  if (w.thread.joinable()) w.thread.join();
  for (int fd : {w.signalPipe[0], w.signalPipe[1], w.controlPipe[0], w.controlPipe[1]})
    if (fd >= 0) close(fd);
}

void LinuxSessionEnd::start(EndHandler onEnd) {
  if (watcher_) {
    *watcher_->onEnd = std::move(onEnd);
    return;
  }
  auto w = std::make_unique<Watcher>(loop_, wantHold_, holding_);
  w->onEnd = std::make_shared<EndHandler>(std::move(onEnd));
  if (!makePipe(w->signalPipe) || !makePipe(w->controlPipe)) {
    platform::warn("cannot watch the end of the session: no pipe");
    for (int fd : {w->signalPipe[0], w->signalPipe[1], w->controlPipe[0], w->controlPipe[1]})
      if (fd >= 0) close(fd);
    // Nobody listens: a held signal must at least end the process, as it would unwatched.
    releaseEndSignals();
    return;
  }
  g_signalPipe = w->signalPipe[1];
  struct sigaction action {};
  action.sa_handler = &onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kEndSignals) sigaction(signal, &action, nullptr);
  Watcher* raw = w.get();
  w->thread = std::thread([raw] { raw->run(); });
  watcher_ = std::move(w);
  // The handlers are in place: a signal held since the start of main comes through now and is
  // announced like any later one.
  releaseEndSignals();
}

void LinuxSessionEnd::stop() {
  // Announcements already posted find the callback empty. The signals stay caught until the
  // destructor, so that a late SIGTERM cannot cut short an orderly end.
  if (watcher_) *watcher_->onEnd = nullptr;
}

void LinuxSessionEnd::holdShutdownDelay(bool hold) {
  if (wantHold_.exchange(hold) == hold) return;
  if (watcher_) watcher_->wake();
}

}  // namespace platform::linux_
