#include "platform/linux/LinuxSessionEnd.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/Diagnostics.h"
#include "platform/linux/BusNames.h"
#include "platform/linux/EndSignals.h"
#include "platform/linux/LoopBus.h"
#include "platform/linux/ServiceStop.h"

namespace platform::linux_ {

namespace {

using bus::kLogind;
using bus::kLogindManager;
using bus::kLogindPath;
constexpr const char* kInhibitWho = "Korvel";
constexpr const char* kInhibitWhy = "Сообщение прибору KV о корректном отключении";

// The write end of the signal pipe; -1 while nobody listens.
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

const char* signalName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
  }
  return "signal";
}

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

struct LinuxSessionEnd::State {
  FdEventLoop& loop;
  // The callback, read by each posted announcement; cleared by stop().
  std::shared_ptr<EndHandler> onEnd = std::make_shared<EndHandler>();
  bool started = false;
  int signalPipe[2] = {-1, -1};
  std::unique_ptr<FdWatch> signalWatch;

  LoopBus bus;
  sd_bus_slot* match = nullptr;
  sd_bus_slot* inhibitCall = nullptr;  // the Inhibit call awaiting its answer
  int inhibitor = -1;
  bool wantHold = false;

  bool recognizeServiceStop = false;
  std::unique_ptr<ServiceStopQuery> serviceStop;  // asked at the first SIGTERM of a unit

  explicit State(FdEventLoop& l) : loop(l), bus(l, [this] { onBusLost(); }) {}

  ~State() {
    dropBus();
    signalWatch.reset();
    for (int& fd : signalPipe) closeFd(fd);
  }

  void announce(EndNotice notice) {
    // Posted, not called: the handler may open a box (a nested loop) and must not run inside the
    // watch or sd_bus_process.
    loop.post([cb = onEnd, notice = std::move(notice)] {
      if (*cb) (*cb)(notice);
    });
  }

  void announce(std::string reason) { announce(EndNotice{std::move(reason), EndKind::SessionEnds, ""}); }

  // A SIGTERM of a systemd unit: systemd and logind say whether it is the unit's stop while the
  // machine runs. The first answer (or the bound) decides; later signals wait for it.
  void onUnitSigterm() {
    if (serviceStop) return;
    serviceStop = std::make_unique<ServiceStopQuery>(loop);
    serviceStop->ask([this](const ServiceStopVerdict& verdict) {
      announce(EndNotice{"SIGTERM", verdict.explicitStop ? EndKind::ServiceStopped : EndKind::SessionEnds,
                         verdict.why});
    });
  }

  void onSignalPipe() {
    // Each byte is one signal's number; the first names the announcement, and the program
    // ignores the ones that follow on its way out. All of them are read before the announcement
    // goes out, so that a signal that comes after it is left for the next round.
    char bytes[64];
    ssize_t got = read(signalPipe[0], bytes, sizeof bytes);
    const char first = got > 0 ? bytes[0] : 0;
    while (got == static_cast<ssize_t>(sizeof bytes)) got = read(signalPipe[0], bytes, sizeof bytes);
    if (first == SIGTERM && recognizeServiceStop && runningAsUnit())
      onUnitSigterm();
    else if (first && !serviceStop)
      announce(signalName(first));
  }

  static int onPrepareForShutdown(sd_bus_message* m, void* self, sd_bus_error*) {
    auto& s = *static_cast<State*>(self);
    int starting = 0;
    // True announces the shutdown; false says a delayed one was called off, which changes nothing.
    if (s.bus.lib().sd_bus_message_read(m, "b", &starting) >= 0 && starting) s.announce("PrepareForShutdown");
    return 0;
  }

  static int onInhibitReply(sd_bus_message* m, void* self, sd_bus_error*) {
    auto& s = *static_cast<State*>(self);
    const SdBusLibrary& lib = s.bus.lib();
    s.inhibitCall = lib.sd_bus_slot_unref(s.inhibitCall);
    int fd = -1;
    if (const sd_bus_error* error = lib.sd_bus_message_get_error(m)) {
      platform::warn(std::string("logind refused the shutdown delay lock: ") + (error->message ? error->message : "no answer"));
    } else if (lib.sd_bus_message_read(m, "h", &fd) < 0) {
      platform::warn("logind refused the shutdown delay lock: no descriptor in its answer");
    } else if (s.wantHold) {
      // The reply owns its descriptor and closes it with the message; the lock lasts as long as
      // our copy is open. A lock given back meanwhile is left to the reply: closed at once.
      s.inhibitor = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    }
    return 0;
  }

  bool openBus() {
    if (bus.isOpen()) return true;
    if (const std::string why = bus.open(); !why.empty()) {
      platform::warn("no system bus (" + why + "); the shutdown will not wait for the device's notice");
      return false;
    }
    if (bus.lib().sd_bus_match_signal_async(bus.get(), &match, kLogind, kLogindPath, kLogindManager,
                                            "PrepareForShutdown", &State::onPrepareForShutdown, nullptr, this) < 0)
      platform::warn("cannot watch logind's shutdown announcement");
    return true;
  }

  void takeInhibitor() {
    if (inhibitor >= 0 || inhibitCall || !openBus()) return;
    if (bus.lib().sd_bus_call_method_async(bus.get(), &inhibitCall, kLogind, kLogindPath, kLogindManager, "Inhibit",
                                           &State::onInhibitReply, this, "ssss", "shutdown", kInhibitWho,
                                           kInhibitWhy, "delay") < 0) {
      inhibitCall = nullptr;
      platform::warn("cannot ask logind for the shutdown delay lock");
      return;
    }
    bus.serveSoon();
  }

  // The slots hold the connection: they go first.
  void dropBus() {
    closeFd(inhibitor);
    if (bus.everOpened()) {
      inhibitCall = bus.lib().sd_bus_slot_unref(inhibitCall);
      match = bus.lib().sd_bus_slot_unref(match);
    }
    bus.close();
  }

  void onBusLost() {
    // The signals go on as before. The lock goes with the bus; a later wish for it connects anew.
    dropBus();
    platform::warn("the system bus went away; the shutdown will not wait for the device's notice");
  }
};

LinuxSessionEnd::LinuxSessionEnd(FdEventLoop& loop) : state_(std::make_unique<State>(loop)) {}

LinuxSessionEnd::~LinuxSessionEnd() {
  stop();
  if (state_->started) {
    g_signalPipe = -1;
    // The watch goes as the program ends. A signal that comes from now on finds the program on its
    // way out already: ignored, it cannot turn the end into a kill (exit code 143 and the like).
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int signal : kEndSignals) sigaction(signal, &ignore, nullptr);
  }
}

void LinuxSessionEnd::start(EndHandler onEnd) {
  State& s = *state_;
  *s.onEnd = std::move(onEnd);
  if (s.started) return;
  s.started = true;
  if (pipe2(s.signalPipe, O_CLOEXEC | O_NONBLOCK) == 0)
    s.signalWatch = s.loop.watch(s.signalPipe[0], EPOLLIN, [&s](uint32_t) { s.onSignalPipe(); });
  if (!s.signalWatch) {
    platform::warn("cannot watch the end of the session: no pipe");
    for (int& fd : s.signalPipe) closeFd(fd);
    s.started = false;
    // Nobody listens: a held signal must at least end the process, as it would unwatched.
    releaseEndSignals();
    return;
  }
  g_signalPipe = s.signalPipe[1];
  struct sigaction action {};
  action.sa_handler = &onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kEndSignals) sigaction(signal, &action, nullptr);
  // The handlers are in place: a signal held since the start of main comes through now and is
  // announced like any later one.
  releaseEndSignals();
}

void LinuxSessionEnd::stop() {
  // Announcements already posted find the callback empty. The signals stay caught until the
  // destructor, so that a late SIGTERM cannot cut short an orderly end.
  *state_->onEnd = nullptr;
}

void LinuxSessionEnd::holdShutdownDelay(bool hold) {
  State& s = *state_;
  if (s.wantHold == hold) return;
  s.wantHold = hold;
  if (hold)
    s.takeInhibitor();
  else
    closeFd(s.inhibitor);
}

void LinuxSessionEnd::recognizeServiceStop(bool recognize) { state_->recognizeServiceStop = recognize; }

bool LinuxSessionEnd::holdingShutdownDelay() const { return state_->inhibitor >= 0; }

bool LinuxSessionEnd::busOpen() const { return state_->bus.isOpen(); }

}  // namespace platform::linux_
