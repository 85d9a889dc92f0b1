#include "platform/linux/SystemdNotifier.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/linux/MonotonicClock.h"

namespace platform::linux_ {
namespace {
// A plain decimal number, nothing before or after it.
std::optional<unsigned long long> decimal(const char* text) {
  if (!text || *text < '0' || *text > '9') return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0') return std::nullopt;
  return value;
}
}  // namespace

uint64_t watchdogUsFor(const char* watchdogUsec, const char* watchdogPid, long pid) {
  const std::optional<unsigned long long> us = decimal(watchdogUsec);
  if (!us || *us == 0) return 0;
  // Without WATCHDOG_PID the watchdog is ours; with it, only when it names this process (the
  // variables may have been inherited from a watched parent).
  if (watchdogPid) {
    const std::optional<unsigned long long> owner = decimal(watchdogPid);
    if (!owner || *owner != static_cast<unsigned long long>(pid)) return 0;
  }
  return *us;
}

SystemdNotifier::SystemdNotifier() {
  // The variables stay set: a program the watched one starts (none here) would see them too.
  if (const char* address = std::getenv("NOTIFY_SOCKET"); address && *address) {
    socket_.emplace(address);
    if (!socket_->ok()) socket_.reset();
  }
  watchdogUs_ = watchdogUsFor(std::getenv("WATCHDOG_USEC"), std::getenv("WATCHDOG_PID"), static_cast<long>(getpid()));
}

void SystemdNotifier::notify(const char* state) {
  // A lost message is systemd's to notice (a start that times out, a watchdog that fires);
  // nothing here could do better than try again at the next one.
  if (socket_) socket_->send(state);
}

void SystemdNotifier::ready() { notify("READY=1"); }

void SystemdNotifier::alive() {
  if (watchdogUs_ == 0) return;
  // A quarter of the watchdog's time between reports is plenty; the tick comes far more often.
  const uint64_t now = monotonicUs();
  if (lastPingUs_ != 0 && now - lastPingUs_ < watchdogUs_ / 4) return;
  lastPingUs_ = now;
  notify("WATCHDOG=1");
}

void SystemdNotifier::stopping() { notify("STOPPING=1"); }

}  // namespace platform::linux_
